#include "Analytics/CrashReportingController.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Analytics/CrashCapture.hpp"
#include "Analytics/CrashSanitiser.hpp"
#include "Analytics/JSONLSink.hpp"
#include "CrashChild.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "Foundation/Sha256.hpp"
#include "QuestionClock.hpp"
#include "ScopedOverrides.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using Choice = CrashReportingController::CrashPromptChoice;

// A hub that writes to a real events file, and the controller under test with a scripted prompt.
struct Harness {
    // `answer` none: the prompt gets no answer, as when the application quits beside it.
    explicit Harness(CrashReportingChoice stored, std::optional<Choice> answer = Choice::never,
                     std::string running = "2.0.0")
        : Harness(stored, CrashReportingController::Prompt([answer] { return answer; }), std::move(running)) {}
    Harness(CrashReportingChoice stored, CrashReportingController::Prompt prompt, std::string running = "2.0.0")
        : stored(stored),
          telemetry(clock),
          hub(telemetry, std::make_shared<JSONLSink>(folder.path() / "events"), nullptr, false, Uuid::random()),
          timers(clock),
          controller(
              {[this] { return this->stored; }, [this](CrashReportingChoice c) { this->stored = c; }}, hub,
              std::move(running), folder.path() / "diagnostics",
              [this, prompt = std::move(prompt)] {
                  ++prompts;
                  return prompt();
              },
              timers, clock) {}

    // Lets the queued delivery run on this (the GUI) thread, then the hub's jobs.
    std::vector<AnalyticsEvent> events() {
        QCoreApplication::processEvents();
        telemetry.runUntilIdle();
        std::vector<AnalyticsEvent> out;
        const auto path = folder.path() / "events" / "events.jsonl";
        if (!std::filesystem::exists(path)) return out;
        const std::string text = test::readAll(path);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            auto event = AnalyticsEvent::decode(std::string_view(text).substr(start, end - start));
            if (event) out.push_back(event.value());
        }
        return out;
    }

    test::TempDir folder;
    CrashReportingChoice stored;
    int prompts = 0;
    FakeClock clock;
    ManualExecutor telemetry;
    Analytics hub;
    test::ManualTimerFactory timers;
    CrashReportingController controller;
};

std::string text(const AnalyticsEvent& event, const std::string& key) {
    auto it = event.params.find(key);
    return it != event.params.end() && std::holds_alternative<std::string>(it->second)
               ? std::get<std::string>(it->second)
               : std::string("<missing>");
}

std::int64_t number(const AnalyticsEvent& event, const std::string& key) {
    auto it = event.params.find(key);
    return it != event.params.end() && std::holds_alternative<std::int64_t>(it->second)
               ? std::get<std::int64_t>(it->second)
               : -1;
}

// A stack of one kept line of exactly `bytes` bytes (0: nothing kept).
std::string stackOf(std::size_t bytes) {
    if (bytes == 0) return "/usr/lib/dropped.so +0x1\n";
    const std::string start = "OstrelPosture ";
    return start + std::string(bytes - start.size(), 'x') + "\n";
}

// Two crashes and a hang, recorded by an older version than the one running.
DiagnosticPayload twoCrashesAndAHang() {
    return {{{stackOf(1500), "Debian 12, Linux 6.1", "1.0.0"}, {stackOf(2048), "Debian 12, Linux 6.1", "1.0.0"}},
            {{stackOf(0), "Debian 12, Linux 6.1", "1.0.0"}}};
}

TEST(CrashReportingController, DeliveryFollowsTheStoredChoiceAndTheAnswer) {
    struct Case {
        const char* name;
        CrashReportingChoice stored;
        std::optional<Choice> answer;
        int prompts;         // over two deliveries
        std::size_t events;  // over two deliveries
        CrashReportingChoice storedAfter;
    } cases[] = {
        {"ask, Send: asks each time", CrashReportingChoice::ask, Choice::send, 2, 6, CrashReportingChoice::ask},
        {"ask, Always send", CrashReportingChoice::ask, Choice::alwaysSend, 1, 6, CrashReportingChoice::always},
        {"ask, Never", CrashReportingChoice::ask, Choice::never, 1, 0, CrashReportingChoice::never},
        {"ask, no answer: asks each time", CrashReportingChoice::ask, std::nullopt, 2, 0, CrashReportingChoice::ask},
        {"always", CrashReportingChoice::always, Choice::never, 0, 6, CrashReportingChoice::always},
        {"never", CrashReportingChoice::never, Choice::send, 0, 0, CrashReportingChoice::never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.stored, c.answer);
        h.controller.didReceive({twoCrashesAndAHang()});
        const auto first = h.events();
        h.controller.didReceive({twoCrashesAndAHang()});
        const auto all = h.events();
        EXPECT_EQ(h.prompts, c.prompts);
        EXPECT_EQ(all.size(), c.events);
        EXPECT_EQ(h.stored, c.storedAfter);
        if (first.size() != 3) continue;

        // One event per diagnostic: crash, crash, hang, with the recorded version and the size rule.
        const char* kinds[] = {"crash", "crash", "hang"};
        const std::int64_t sizesKb[] = {1, 2, 1};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(first[i].name, EventName::crashReport);
            EXPECT_EQ(text(first[i], "kind"), kinds[i]);
            EXPECT_EQ(number(first[i], "payload_kb"), sizesKb[i]);
            EXPECT_EQ(text(first[i], "app_version"), "1.0.0");
            EXPECT_EQ(text(first[i], "os"), "Debian 12, Linux 6.1");
            EXPECT_EQ(first[i].params.count("code"), 0u);
        }
        EXPECT_EQ(text(first[0], "stack_hash"), sha256Hex(stackOf(1500).substr(0, 1500)));
        EXPECT_EQ(text(first[2], "stack_hash"), sha256Hex(""));
    }
}

TEST(CrashReportingController, NothingToReportShowsNoPrompt) {
    Harness h(CrashReportingChoice::ask, Choice::send);
    h.controller.didReceive({DiagnosticPayload{}, DiagnosticPayload{}});
    EXPECT_TRUE(h.events().empty());
    EXPECT_EQ(h.prompts, 0);
}

TEST(CrashReportingController, AStackThatIsNotUtf8IsReportedWithoutFrames) {
    Harness h(CrashReportingChoice::always);
    h.controller.didReceive({{{{stackOf(1500) + "\xC3\x28\n", "os", "1.0.0"}}, {}}});
    const auto events = h.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(text(events[0], "stack_hash"), sha256Hex(""));
}

TEST(CrashReportingController, CaptureFilesOfTheLastRunAreDeliveredOnceAndDeletedWhateverTheChoice) {
    for (CrashReportingChoice stored : {CrashReportingChoice::always, CrashReportingChoice::never}) {
        Harness h(stored);
        const auto dir = h.folder.path() / "diagnostics";
        ASSERT_TRUE(WIFSIGNALED(test::runCrashChild(dir)));
        test::writeAll(dir / "hang-1797000000-42-0.txt", "not a capture file at all");
        test::writeAll(dir / "notes.txt", "left alone");

        h.controller.start();
        h.controller.start();  // a second call does nothing
        const auto events = h.events();
        EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
        if (stored == CrashReportingChoice::never) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(text(events[0], "kind"), "crash");
        EXPECT_EQ(text(events[0], "app_version"), "9.9.9");  // what the crashed run recorded
        EXPECT_EQ(text(events[0], "os"), currentOsText());
        EXPECT_NE(text(events[0], "stack_hash"), sha256Hex(""));  // its own frames survived the sanitiser
        EXPECT_EQ(text(events[1], "kind"), "hang");
        EXPECT_EQ(text(events[1], "app_version"), "2.0.0");  // unreadable: what this run knows
        EXPECT_EQ(text(events[1], "stack_hash"), sha256Hex(""));
    }
}

// The application quit beside the question: nothing is stored or sent, and the capture file stays, so the next
// launch asks again; answered then, the file goes.
TEST(CrashReportingController, CaptureFilesStayForTheNextLaunchWhenTheQuestionGetsNoAnswer) {
    Harness h(CrashReportingChoice::ask, std::nullopt);
    const auto dir = h.folder.path() / "diagnostics";
    const auto files = [&] { return std::distance(std::filesystem::directory_iterator(dir), {}); };
    ASSERT_TRUE(WIFSIGNALED(test::runCrashChild(dir)));
    h.controller.start();
    EXPECT_TRUE(h.events().empty());
    EXPECT_EQ(h.prompts, 1);
    EXPECT_EQ(h.stored, CrashReportingChoice::ask);
    EXPECT_EQ(files(), 1) << "the capture file went with no answer";

    CrashReportingController next(
        {[&] { return h.stored; }, [&](CrashReportingChoice c) { h.stored = c; }}, h.hub, "2.0.0", dir,
        [&] {
            ++h.prompts;
            return std::optional(Choice::send);
        },
        h.timers, h.clock);
    next.start();
    EXPECT_EQ(h.events().size(), 1u);
    EXPECT_EQ(h.prompts, 2) << "the next launch did not ask";
    EXPECT_EQ(files(), 0);
}

// The application's quit is no answer to the question, whenever it is handled: just before the question's own loop
// begins (the quit queued ahead of the delivery, as a signal or the tray's Quit can be), which then ends at once, or
// while the question waits. Nothing is stored or sent, and the next delivery asks again.
TEST(CrashReportingController, TheApplicationsQuitBesideTheQuestionStoresNothing) {
    struct Case {
        const char* name;
        bool quitAhead;
    } cases[] = {{"the quit queued ahead of the question", true}, {"the quit while the question waits", false}};
    // As in the application, whose quit is its own: the question's closing asks for no quit of its own, which would
    // come after this one, to the next test.
    const test::RestoreOnExit quitOnLastWindow{
        [was = QApplication::quitOnLastWindowClosed()] { QApplication::setQuitOnLastWindowClosed(was); }};
    QApplication::setQuitOnLastWindowClosed(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(CrashReportingChoice::ask, &CrashReportingController::askWithMessageBox);
        bool askedWhileWaiting = false;
        if (c.quitAhead) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        h.controller.didReceive({twoCrashesAndAHang()});
        // Runs in the question's own loop, once it is up.
        if (!c.quitAhead) {
            QTimer::singleShot(0, [&] {
                askedWhileWaiting = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
                QCoreApplication::quit();
            });
        }
        QApplication::exec();
        EXPECT_EQ(h.prompts, 1);
        EXPECT_EQ(askedWhileWaiting, !c.quitAhead) << "the question was not up as the quit came";
        EXPECT_EQ(h.stored, CrashReportingChoice::ask);
        EXPECT_TRUE(h.events().empty());
    }
}

// The question arrives by itself: nothing answers it within its first second with the keyboard, a click on "Send"
// included; after that each button gives its answer, and Escape or closing the box (as the window manager does; the
// application's quit is no answer) means "Never".
TEST(CrashReportingController, PromptAsksWithThreeButtonsAndEscapeOrClosingMeansNever) {
    test::QuestionsOnTheTestsClock questions;
    AnswerTiming::process().keyboard.holdsKeyboard = [](const QWidget&) { return true; };
    const auto click = [](const char* text) {
        return [text](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons())
                if (button->text() == QString::fromUtf8(text)) button->click();
        };
    };
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        Choice choice;
    } cases[] = {{"Send", click("Send"), Choice::send},
                 {"Always send", click("Always send"), Choice::alwaysSend},
                 {"Never", click("Never"), Choice::never},
                 {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, Choice::never},
                 {"closed", [](QMessageBox& box) { box.close(); }, Choice::never}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList buttons;
        QString message, informative;
        bool answeredEarly = true;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            message = box->text();
            informative = box->informativeText();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            questions.timers.advance(0.9);
            box->buttons().first()->click();
            answeredEarly = !box->isVisible();
            if (!questions.passGuard(*box)) ADD_FAILURE() << "the question never answered clicks";
            c.answer(*box);
            if (!box->isVisible()) return;
            ADD_FAILURE() << "it did not answer";
            box->close();
        });
        EXPECT_EQ(CrashReportingController::askWithMessageBox(), c.choice);
        EXPECT_FALSE(answeredEarly) << "a click within its first second answered it";
        EXPECT_EQ(message.toStdString(), "Ostrel quit unexpectedly last time. Send the crash report?");
        EXPECT_EQ(informative.toStdString(),
                  "It contains the stack trace and system version \xE2\x80\x94 never your camera view, posture data "
                  "or stats.");
        EXPECT_EQ(buttons, (QStringList{"Send", "Always send", "Never"}));
    }
}

}  // namespace
}  // namespace ostrel
