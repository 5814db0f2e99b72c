// The questions that arrive by themselves or delete or send the user's data, on a desktop as users have it (run under
// scripts/with-desktop --window-manager --status-watcher): they answer only keys typed once they have held the
// keyboard for their second, counted from its arrival, and they never hold back the application's own quit.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractNativeEventFilter>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "Analytics/CrashReportingController.hpp"
#include "AppProcess.hpp"
#include "DesignSystem/KeyboardHolder.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "FrontWindowRigs.hpp"
#include "Grab.hpp"
#include "TempDir.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int launchPatienceMs = 120000;

// What xdotool prints for `arguments`, one entry a line; none when it finds nothing.
QStringList xdotoolLines(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(patienceMs)) return {};
    return QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The ways the application's own quit comes: a signal (a logout, `kill`) or the tray's Quit.
enum class Quit { sigterm, traysQuit };
const char* nameOf(Quit quit) {
    return quit == Quit::sigterm ? "SIGTERM" : "the tray's Quit";
}

// The application as a process on this desktop over folders of its own, its onboarding done and its settings seeded,
// its questions' guard lengthened beyond any test when `guardS` says so, so that no key typed here passes it.
struct DesktopApp {
    DesktopApp(const std::string& settingsText, const QString& guardS) : app(dir.path()) {
        fs::create_directories(settingsFile.parent_path());
        writeAll(settingsFile, "[General]\nostrel.onboardingCompleted=true\n" + settingsText);
        const QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
            app.env.insert(name, desktop.value(name));
        app.env.insert("QT_QPA_PLATFORM", "xcb");
        app.env.insert("OSTREL_TEST", "1");
        app.env.insert("OSTREL_SUPPORT_DIR", QString::fromStdString(support.string()));
        if (!guardS.isEmpty()) app.env.insert("OSTREL_ANSWER_GUARD_S", guardS);
    }

    qint64 pid() const { return app.process.processId(); }
    // The application's windows on the screen: only its questions, as it shows no other window by itself here.
    QStringList windows() const {
        return xdotoolLines({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(pid())});
    }
    // Starts it and waits until it shows a question; its windows then. An instrumented build's launch, with every
    // core busy, takes longer than the desktop tests' usual patience.
    QStringList startAndAwaitQuestion() {
        app.start();
        QStringList shown;
        EXPECT_TRUE(waitUntil([&] { return !(shown = windows()).isEmpty(); }, launchPatienceMs))
            << "no question showed\n" << app.standardError();
        return shown;
    }
    void sigterm() const { ::kill(static_cast<pid_t>(pid()), SIGTERM); }
    // Quits it the way `quit` says, and waits until it has ended with status 0.
    void quitAndExpectStatusZero(Quit quit) {
        if (quit == Quit::sigterm) {
            sigterm();
        } else {
            StatusNotifierHost host;
            ASSERT_NO_FATAL_FAILURE(host.clickMenuEntry(qstr(Copy::menuQuit), pid()));
        }
        ASSERT_NO_FATAL_FAILURE(expectEndsWithStatusZero("the quit"));
    }
    // Waits until it has ended by itself, and says how.
    void expectEndsWithStatusZero(const char* after) {
        ASSERT_TRUE(waitUntil([&] { return app.process.state() == QProcess::NotRunning; }, patienceMs))
            << after << " did not end the application";
        EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.standardError();
        EXPECT_EQ(app.process.exitCode(), 0) << app.standardError();
    }

    TempDir dir;
    fs::path support = dir / "support";
    fs::path settingsFile = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    AppProcess app;
};

// Asks `window` to close as the window manager does for the title bar's close button (WM_DELETE_WINDOW), and
// returns once the application has had the request, whatever it made of it: a marker sent after it has come.
void closeAsTheWindowManagerAsks(const QWidget& window) {
    struct Marker final : QAbstractNativeEventFilter {
        bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<const xcb_client_message_event_t*>(event)->type == atom)
                seen = true;
            return false;
        }
        xcb_atom_t atom = xAtom("OSTREL_TEST_MARKER");
        bool seen = false;
    } marker;
    QCoreApplication::instance()->installNativeEventFilter(&marker);
    const auto send = [&](xcb_atom_t type, uint32_t value) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = windowOf(window);
        event.type = type;
        event.data.data32[0] = value;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(xConnection(), 0, windowOf(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    };
    send(xAtom("WM_PROTOCOLS"), xAtom("WM_DELETE_WINDOW"));
    send(marker.atom, 0);
    xcb_flush(xConnection());
    EXPECT_TRUE(waitUntil([&] { return marker.seen; }, patienceMs)) << "the request never came";
    QCoreApplication::instance()->removeNativeEventFilter(&marker);
    QCoreApplication::processEvents();  // the close, had the request been let through
}

// An agent's request as the server files it, for the default of every key.
void fileRequest(const fs::path& support, const std::string& name) {
    const fs::path inbox = support / "mcp" / "inbox";
    fs::create_directories(inbox);
    writeAll(inbox / (name + ".json"), R"({"key":"all"})");
}

// Another program has the keyboard as an agent's request arrives. A click on the prompt's text gives it the keyboard
// 0.3 s after it showed; a Return typed 0.8 s after the click answers nothing; Escape typed more than a second after
// the click denies it.
TEST(QuestionsTest, ThePromptsSecondCountsFromTheClickThatGaveItTheKeyboard) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    ForeignProgram other;
    ASSERT_NO_FATAL_FAILURE(other.start());
    Prompt prompt;
    ASSERT_NO_FATAL_FAILURE(prompt.askOnScreen());
    EXPECT_EQ(keyboardFocus(), other.window);

    prompt.timers.advance(0.3);
    const auto* text = prompt.box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(text, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickAt(text->mapToGlobal(text->rect().center())));
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(prompt.box); }, patienceMs)) << "the click gave it no keyboard";
    prompt.timers.advance(0.8);
    ASSERT_NO_FATAL_FAILURE(inputHandled({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_EQ(prompt.allowed, std::nullopt) << "a Return 0.8 s after the click answered it";
    EXPECT_FALSE(prompt.answerable());

    ASSERT_NO_FATAL_FAILURE(prompt.answerWith(QStringLiteral("Escape")));
    EXPECT_EQ(prompt.allowed, std::optional(false));
}

// Returns typed 0.3 s apart into Settings as an agent's request arrives, Settings holding the keyboard so that the
// prompt takes it, and on for two seconds after the prompt has it: the first land on Settings, which the prompt
// blocks, the others on the prompt, and none answers it, each starting its second over. A Return after a second's
// pause allows the request.
TEST(QuestionsTest, ReturnsTypedThroughAPromptsArrivalAnswerItOnlyAfterASecondsPause) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    QWidget* settings = tray.openSettings(SettingsTab::general);
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(settings); }, patienceMs));
    Prompt prompt;
    prompt.ask();
    ASSERT_NE(prompt.box, nullptr);
    std::optional<Instant> tookTheKeyboardAt;
    const QDeadlineTimer deadline(patienceMs);
    while (!tookTheKeyboardAt || secondsBetween(*tookTheKeyboardAt, prompt.clock.now()) < 2.0) {
        ASSERT_FALSE(deadline.hasExpired()) << "the prompt never took the keyboard";
        prompt.timers.advance(0.3);
        ASSERT_NO_FATAL_FAILURE(inputHandled({QStringLiteral("key"), QStringLiteral("Return")}));
        if (!tookTheKeyboardAt && frontWithKeyboard(prompt.box)) tookTheKeyboardAt = prompt.clock.now();
        ASSERT_EQ(prompt.allowed, std::nullopt)
            << "a Return "
            << std::lround(1000 * secondsBetween(tookTheKeyboardAt.value_or(prompt.clock.now()), prompt.clock.now()))
            << " ms after the prompt took the keyboard answered it";
    }
    EXPECT_FALSE(prompt.answerable());
    prompt.timers.advance(1.0);
    EXPECT_TRUE(prompt.answerable()) << "a second's pause with the keyboard left it waiting";
    ASSERT_NO_FATAL_FAILURE(inputHandled({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitUntil([&] { return prompt.allowed.has_value(); }, patienceMs)) << "the Return answered nothing";
    EXPECT_EQ(prompt.allowed, std::optional(true));
    settings->close();
}

// A prompt that followed an answered one has left the keyboard with the other program: past the guard it would have
// counted with the keyboard, a Return typed there answers nothing. The prompt is denied then.
void expectKeyboardLeftWith(ForeignProgram& other, Prompt& prompt) {
    prompt.timers.advance(1.5);
    EXPECT_EQ(keyboardFocus(), other.window) << "the following prompt kept the other program's keyboard";
    ASSERT_NO_FATAL_FAILURE(other.typeReturn([&] { return prompt.allowed.has_value(); }));
    EXPECT_EQ(prompt.allowed, std::nullopt) << "the Return typed in the other program answered it";
    EXPECT_FALSE(prompt.answerable());
    if (prompt.box) prompt.box->reject();
}

// A request that follows one answered by keyboard takes the keyboard over when it is still the application's as the
// request shows: the user answering a queue of requests reaches each in turn, and each starts its second then. Once
// the keyboard is another program's, given back to it by the window manager as the answered prompt closed or taken
// by the user meanwhile, the request leaves it there, and a Return typed there answers nothing, also after the
// request's second.
TEST(QuestionsTest, APromptThatFollowsAnAnsweredOneTakesTheKeyboardOnlyWhileItIsTheApplications) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    // Who has the keyboard as the first request arrives; the window manager gives it back there on the answer.
    enum class Holder { settings, nobody, anotherProgram };
    const struct {
        const char* name;
        Holder before;
        bool userGoesToAnotherProgram;
    } cases[] = {
        {"back to Settings", Holder::settings, false},
        {"with nobody", Holder::nobody, false},
        {"given back to another program", Holder::anotherProgram, false},
        {"taken by the user to another program", Holder::settings, true},
    };
    Tray tray;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForeignProgram other;
        if (c.before == Holder::anotherProgram || c.userGoesToAnotherProgram) {
            ASSERT_NO_FATAL_FAILURE(other.start());
        }
        QPointer<QWidget> settings;
        if (c.before == Holder::settings) {
            settings = tray.openSettings(SettingsTab::general);
            ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(settings); }, patienceMs));
        }
        Prompt prompt;
        ASSERT_NO_FATAL_FAILURE(prompt.askOnScreen());
        ASSERT_TRUE(bringModalDialogForward());
        ASSERT_NO_FATAL_FAILURE(prompt.answerWith(QStringLiteral("Return")));
        ASSERT_EQ(prompt.allowed, std::optional(true));
        // Where the window manager gives the keyboard as the answered prompt closes; with none of the windows, it
        // keeps it on a window of its own.
        const auto givenBack = [&] {
            if (c.before == Holder::settings) return keyboardFocus() == windowOf(*settings);
            if (c.before == Holder::anotherProgram) return keyboardFocus() == other.window;
            return xMadeBySameClient(*xConnection(), keyboardFocus(),
                                     xProperty(xRoot(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).at(0));
        };
        ASSERT_TRUE(waitUntil(givenBack, patienceMs)) << "the window manager gave the keyboard elsewhere";
        if (c.userGoesToAnotherProgram) {
            ASSERT_NO_FATAL_FAILURE(other.takeKeyboard());
        }

        ASSERT_NO_FATAL_FAILURE(prompt.askOnScreen());
        if (c.before != Holder::anotherProgram && !c.userGoesToAnotherProgram) {
            EXPECT_TRUE(waitUntil([&] { return frontWithKeyboard(prompt.box); }, patienceMs))
                << "the following prompt did not take the keyboard";
            prompt.timers.advance(0.2);
            ASSERT_NO_FATAL_FAILURE(inputHandled({QStringLiteral("key"), QStringLiteral("Return")}));
            EXPECT_EQ(prompt.allowed, std::nullopt) << "a Return 0.2 s after it took the keyboard answered it";
            ASSERT_NO_FATAL_FAILURE(prompt.answerWith(QStringLiteral("Escape")));
            EXPECT_EQ(prompt.allowed, std::optional(false));
        } else {
            ASSERT_NO_FATAL_FAILURE(expectKeyboardLeftWith(other, prompt));
        }
        if (settings) settings->close();
    }
}

// The user answers a request with a Return and clicks into another program as the following request arrives, just
// after the request has looked for another program's window with the keyboard. Whether the application's looks at
// the keyboard's holder find that window afterwards, or miss it and only the X server's report of the focus reaching
// it tells, the request keeps no keyboard from that program, and a Return typed there answers nothing, also after the
// request's second.
TEST(QuestionsTest, APromptThatFollowsKeepsNoKeyboardAnotherProgramTookSinceTheAnswer) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    const struct {
        const char* name;
        bool looksMissIt;
    } cases[] = {{"found by a look", false}, {"missed by every look", true}};
    Tray tray;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForeignProgram other;
        ASSERT_NO_FATAL_FAILURE(other.start());
        QPointer<QWidget> settings = tray.openSettings(SettingsTab::general);
        ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(settings); }, patienceMs));
        Prompt prompt;
        // The click lands right after the following prompt's first look.
        bool clickDue = false;
        prompt.timing.keyboard.anotherProgramHoldsKeyboard = [&] {
            const bool held = anotherProgramsWindowWithTheKeyboard().has_value();
            if (std::exchange(clickDue, false)) other.clickIn();
            return held && !c.looksMissIt;
        };
        ASSERT_NO_FATAL_FAILURE(prompt.askOnScreen());
        ASSERT_TRUE(bringModalDialogForward());
        ASSERT_NO_FATAL_FAILURE(prompt.answerWith(QStringLiteral("Return")));
        ASSERT_EQ(prompt.allowed, std::optional(true));
        ASSERT_TRUE(waitUntil([&] { return keyboardFocus() == windowOf(*settings); }, patienceMs))
            << "the window manager gave the keyboard elsewhere";

        clickDue = true;
        ASSERT_NO_FATAL_FAILURE(prompt.askOnScreen());
        ASSERT_FALSE(clickDue) << "the prompt did not look for another program's window";
        ASSERT_NO_FATAL_FAILURE(expectKeyboardLeftWith(other, prompt));
        settings->close();
    }
}

// The window manager's close, the user's click on the title bar's close button, waits for the prompt's second as a
// key does; once it has passed it denies. The application's own closing is never held back.
TEST(QuestionsTest, OnlyTheWindowManagersCloseWaitsForThePromptsSecond) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Prompt prompt;
    ASSERT_NO_FATAL_FAILURE(prompt.askOnScreen());
    ASSERT_TRUE(bringModalDialogForward());
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(prompt.box); }, patienceMs));
    ASSERT_NO_FATAL_FAILURE(closeAsTheWindowManagerAsks(*prompt.box));
    EXPECT_TRUE(prompt.box && prompt.box->isVisible()) << "the window manager's close answered it within its second";
    EXPECT_EQ(prompt.allowed, std::nullopt);
    ASSERT_TRUE(prompt.passGuard());
    ASSERT_NO_FATAL_FAILURE(closeAsTheWindowManagerAsks(*prompt.box));
    EXPECT_TRUE(waitUntil([&] { return prompt.allowed.has_value(); }, patienceMs)) << "the close did nothing";
    EXPECT_EQ(prompt.allowed, std::optional(false));

    Prompt again;
    ASSERT_NO_FATAL_FAILURE(again.askOnScreen());
    again.box->close();
    EXPECT_EQ(again.allowed, std::optional(false)) << "the application's own close was held back";
}

// The Delete… confirmation waits while the user works in another program; the tray's "Open dashboard" brings it
// forward with the keyboard, and a Return typed 0.3 s later, meant for the dashboard, deletes nothing. Escape, once
// it has held the keyboard for its second, closes it without deleting.
TEST(QuestionsTest, TheDeleteConfirmationBroughtForwardAnswersNoReturnWithinItsSecond) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    QuestionsOnTheTestsClock questions;
    ForeignProgram other;
    QWidget* privacy = tray.openSettings(SettingsTab::privacy);
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(privacy); }, patienceMs));
    auto* deleteButton = findNamed<QAbstractButton>(*privacy, QStringLiteral("button-delete"));
    ASSERT_NE(deleteButton, nullptr);
    std::optional<QString> answer;
    bool returnAnswered = true;
    QTimer::singleShot(0, [&] {
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QObject::connect(box, &QMessageBox::buttonClicked, box, [&](QAbstractButton* button) { answer = button->text(); });
        const auto finish = [&] {
            if (box) box->reject();  // however it went, the test goes on
        };
        other.start();
        if (::testing::Test::HasFatalFailure()) return finish();
        tray.choose(Copy::menuDashboard);
        if (!waitUntil([&] { return frontWithKeyboard(box); }, patienceMs)) {
            ADD_FAILURE() << "the tray's Open dashboard did not bring the confirmation forward";
            return finish();
        }
        questions.timers.advance(0.3);
        inputHandled({QStringLiteral("key"), QStringLiteral("Return")});
        returnAnswered = answer.has_value() || !box || !box->isVisible();
        if (!questions.passGuard(*box)) {
            ADD_FAILURE() << "it never answered keys";
            return finish();
        }
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        if (!waitUntil([&] { return !box || !box->isVisible(); }, patienceMs)) ADD_FAILURE() << "Escape did not close it";
        finish();
    });
    deleteButton->click();
    EXPECT_FALSE(returnAnswered) << "a Return 0.3 s after it came forward answered it";
    EXPECT_EQ(answer, std::optional(qstr(Copy::deleteConfirmNo)));
    tray.settings.window()->close();
}

// The application quits at once, with status 0, by SIGTERM or the tray's Quit, while an agent's request waits,
// greyed, without the keyboard, as it arrived while another program had it; the request is audited as denied.
TEST(QuestionsTest, QuittingBesideAWaitingPromptEndsTheApplicationAndDeniesTheRequest) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    for (const Quit quit : {Quit::sigterm, Quit::traysQuit}) {
        SCOPED_TRACE(nameOf(quit));
        ForeignProgram other;
        ASSERT_NO_FATAL_FAILURE(other.start());
        DesktopApp desktop("ostrel.mcpEnabled=true\n", QStringLiteral("600"));
        fileRequest(desktop.support, "0C1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E5");
        ASSERT_FALSE(desktop.startAndAwaitQuestion().isEmpty());
        EXPECT_EQ(keyboardFocus(), other.window);

        ASSERT_NO_FATAL_FAILURE(desktop.quitAndExpectStatusZero(quit));
        const std::string audit = readAll(desktop.support / "mcp" / "audit.jsonl");
        EXPECT_NE(audit.find(R"("approved":false)"), std::string::npos) << audit;
        EXPECT_NE(audit.find(R"("key":"all")"), std::string::npos) << audit;
    }
}

// Two requests: the first, brought forward and denied by Escape once its second has passed, hands the keyboard to the
// second, no other program having it, and SIGTERM ends the application at once beside that one too, both requests
// audited as denied.
TEST(QuestionsTest, QuittingBesideAPromptThatFollowedAnAnsweredOneEndsTheApplication) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    DesktopApp desktop("ostrel.mcpEnabled=true\n", QString());
    fileRequest(desktop.support, "0C1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E5");
    fileRequest(desktop.support, "7D4E2F0A-1B2C-4D5E-8F90-A1B2C3D4E5F6");
    const QStringList first = desktop.startAndAwaitQuestion();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("windowactivate"), first.first()}));
    // Escape is typed after ever longer pauses until it answers: the prompt answers only a key typed after a second
    // with the keyboard and no key, which a slow machine may take long to count.
    QStringList second;
    const QDeadlineTimer deadline(patienceMs);
    for (int pauseMs = 1500;; pauseMs += 1000) {
        if (waitUntil([&] { return !(second = desktop.windows()).isEmpty() && second != first; }, pauseMs)) break;
        ASSERT_FALSE(deadline.hasExpired()) << "the first prompt was never answered, or no second one followed\n"
                                            << desktop.app.standardError();
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    }
    EXPECT_TRUE(waitUntil([&] { return keyboardFocus() == second.first().toUInt(); }, patienceMs))
        << "the second prompt did not take the keyboard";

    desktop.sigterm();
    ASSERT_NO_FATAL_FAILURE(desktop.expectEndsWithStatusZero("SIGTERM"));
    const std::string audit = readAll(desktop.support / "mcp" / "audit.jsonl");
    EXPECT_EQ(std::count(audit.begin(), audit.end(), '\n'), 2) << audit;
    EXPECT_EQ(audit.find(R"("approved":true)"), std::string::npos) << audit;
}

// The capture file a crash of the last run left in the application's support folder.
fs::path leaveCrashCapture(const DesktopApp& desktop) {
    const fs::path capture = desktop.support / "diagnostics" / "crash-1797000000-42-0.txt";
    fs::create_directories(capture.parent_path());
    writeAll(capture, "a crash of the last run\n");
    return capture;
}

// A launch after a crash asks whether to send the report while the user types in another program: the question
// shows, but the keyboard stays there, a Return typed there answers nothing, and the report waits for an answer.
TEST(QuestionsTest, TheCrashReportQuestionLeavesAnotherProgramsKeyboardAlone) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    ForeignProgram other;
    ASSERT_NO_FATAL_FAILURE(other.start());
    DesktopApp desktop("", QStringLiteral("600"));
    const fs::path capture = leaveCrashCapture(desktop);
    ASSERT_FALSE(desktop.startAndAwaitQuestion().isEmpty());

    ASSERT_NO_FATAL_FAILURE(other.typeReturn([&] { return !fs::exists(capture); }));
    EXPECT_EQ(keyboardFocus(), other.window);
    EXPECT_FALSE(desktop.windows().isEmpty()) << "the question was answered";
    EXPECT_TRUE(fs::exists(capture)) << "the report was delivered";

    desktop.sigterm();
    ASSERT_NO_FATAL_FAILURE(desktop.expectEndsWithStatusZero("SIGTERM"));
}

// The application quits, by SIGTERM (a logout) or the tray's Quit, while the crash report question waits with the
// keyboard: that is no answer. No choice is stored and the report stays, to be asked about at the next launch.
TEST(QuestionsTest, QuittingBesideTheCrashReportQuestionIsNoAnswer) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    for (const Quit quit : {Quit::sigterm, Quit::traysQuit}) {
        SCOPED_TRACE(nameOf(quit));
        DesktopApp desktop("", QString());
        const fs::path capture = leaveCrashCapture(desktop);
        const QStringList question = desktop.startAndAwaitQuestion();
        ASSERT_FALSE(question.isEmpty());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("windowactivate"), question.first()}));

        ASSERT_NO_FATAL_FAILURE(desktop.quitAndExpectStatusZero(quit));
        EXPECT_EQ(readAll(desktop.settingsFile).find("ostrel.crashReporting"), std::string::npos)
            << readAll(desktop.settingsFile);
        EXPECT_TRUE(fs::exists(capture)) << "the report went with no answer";
    }
}

// The window manager's close, once the crash report question has had the keyboard for its second, answers "Never".
TEST(QuestionsTest, TheWindowManagersCloseOfTheCrashReportQuestionMeansNever) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    QuestionsOnTheTestsClock questions;
    QTimer::singleShot(0, [&] {
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        const auto finish = [&] {
            if (box) box->done(0);  // however it went, the test goes on
        };
        if (!bringModalDialogForward() || !waitUntil([&] { return frontWithKeyboard(box); }, patienceMs) ||
            !questions.passGuard(*box)) {
            ADD_FAILURE() << "the question never answered";
            return finish();
        }
        closeAsTheWindowManagerAsks(*box);
        if (!waitUntil([&] { return !box || !box->isVisible(); }, patienceMs)) ADD_FAILURE() << "the close did nothing";
        finish();
    });
    EXPECT_EQ(CrashReportingController::askWithMessageBox(), std::optional(CrashReportingController::CrashPromptChoice::never));
}

}  // namespace
}  // namespace ostrel::test
