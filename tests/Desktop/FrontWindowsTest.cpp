// Which window is in front with the keyboard on a desktop as users have it (run under scripts/with-desktop
// --window-manager --status-watcher): openbox stacks and focuses the windows, and the tray is a StatusNotifier item
// whose menu the test works over D-Bus as a tray host does, outside Qt's handling of modal dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QDeadlineTimer>
#include <QDialog>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "Copy/Copy.hpp"
#include "DesignSystem/AnswerGuard.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Grab.hpp"
#include "FrontWindowRigs.hpp"
#include "HeldKey.hpp"
#include "MCP/TuningPrompt.hpp"
#include "ManagedWindows.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "StatusNotifierHost.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"
#include "XInput.hpp"

namespace ostrel::test {
namespace {

// The onboarding and the recalibration guide float above other windows. Settings asked for while one of them is
// open, by Ctrl+, or by the tray's "Settings…", comes in front of it with the keyboard, and is an ordinary window
// again once the floating one has gone.
TEST(FrontWindowsTest, SettingsAskedForBesideAFloatingWindowComesInFrontWithTheKeyboard) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    struct Floating {
        const char* name;
        std::function<std::unique_ptr<OpenWindow>()> open;
    };
    enum class Way { key, trayItem };
    for (const Floating& floating : {Floating{"the onboarding", opener<OnboardingWindowRig>()},
                                     Floating{"the recalibration guide", opener<GuideWindowRig>()}}) {
        for (const Way way : {Way::key, Way::trayItem}) {
            SCOPED_TRACE(std::string(way == Way::key ? "Ctrl+, from " : "the tray's Settings… from ") + floating.name);
            const std::unique_ptr<OpenWindow> opened = floating.open();
            const QWidget* above = opened->window;
            ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(above); }, patienceMs));

            if (way == Way::key) {
                ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
            } else {
                ASSERT_NO_FATAL_FAILURE(tray.chooseSettings());
            }
            QPointer<QWidget> settings;
            ASSERT_TRUE(waitUntil([&] { return activeOnScreen(settings = tray.settings.window()); }, patienceMs))
                << "no settings window took the keyboard";
            EXPECT_TRUE(waitUntil([&] { return frontWithKeyboard(settings, {above}); }, patienceMs))
                << "Settings is not in front with the keyboard";

            opened->window->close();
            EXPECT_TRUE(waitUntil([&] { return !keptAbove(windowOf(*settings)); }, patienceMs))
                << "Settings stays above other programs' windows after " << floating.name << " has gone";
            ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            EXPECT_TRUE(waitUntil([&] { return !settings; }, patienceMs)) << "Escape did not reach Settings";
        }
    }
}

// While a dialog holds the application until it is answered, the tray's "Settings…" (which the tray host triggers
// past the dialog) opens no window: the dialog comes to the front with the keyboard, and Escape, typed next,
// answers it. The tuning prompt over the onboarding, which floats, stays above it; the Delete… confirmation above
// its settings window.
TEST(FrontWindowsTest, TheTraysSettingsBesideADialogBringsTheDialogForward) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    // Works the dialog open on the screen, with the application's windows it must stay above; `letItAnswer` runs
    // once it is in front with the keyboard.
    const auto bringForward = [&tray](QWidget* dialog, const std::vector<const QWidget*>& behind,
                                      const std::function<void()>& letItAnswer) {
        ASSERT_TRUE(waitUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); },
                              patienceMs));
        const int shown = Tray::settingsWindowsShown();
        ASSERT_NO_FATAL_FAILURE(tray.chooseSettings());
        EXPECT_EQ(Tray::settingsWindowsShown(), shown) << "a settings window opened beside the dialog";
        EXPECT_TRUE(waitUntil([&] { return frontWithKeyboard(dialog, behind); }, patienceMs))
            << "the dialog is not in front with the keyboard";
        letItAnswer();
        const QPointer<QWidget> open = dialog;
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, patienceMs)) << "Escape did not answer it";
    };

    {
        SCOPED_TRACE("the tuning prompt over the onboarding");
        Opened<OnboardingWindowRig> onboarding;
        ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(onboarding.window); }, patienceMs));
        Prompt prompt;
        prompt.ask();
        ASSERT_NE(prompt.box, nullptr);
        ASSERT_NO_FATAL_FAILURE(bringForward(prompt.box, {onboarding.window}, [&prompt] {
            EXPECT_TRUE(prompt.passGuard()) << "the prompt never answered keys";
        }));
        EXPECT_EQ(prompt.allowed, std::optional(false));
    }
    {
        SCOPED_TRACE("the Delete… confirmation over its settings window");
        QuestionsOnTheTestsClock questions;
        QWidget* privacy = tray.openSettings(SettingsTab::privacy);
        ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(privacy); }, patienceMs));
        auto* deleteButton = findNamed<QAbstractButton>(*privacy, QStringLiteral("button-delete"));
        ASSERT_NE(deleteButton, nullptr);
        bool asked = false;
        QTimer::singleShot(0, [&] {
            const QPointer<QDialog> box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            asked = true;
            bringForward(box, {privacy}, [&] { EXPECT_TRUE(questions.passGuard(*box)) << "it never answered keys"; });
            // However it went, the confirmation is answered, so the test goes on.
            if (box && box->isVisible()) box->reject();
        });
        deleteButton->click();
        EXPECT_TRUE(asked);
    }
}

// An agent's tuning request arrives while the user types in another program: the prompt shows, above that
// program's window, but the keyboard stays where it is, so a Return typed there never answers the prompt.
TEST(FrontWindowsTest, ThePromptArrivesWithoutTakingTheKeyboardFromAnotherProgram) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    ForeignProgram other;
    ASSERT_NO_FATAL_FAILURE(other.start());

    Prompt asked;
    ASSERT_NO_FATAL_FAILURE(asked.askOnScreen());
    const std::optional<bool>& allowed = asked.allowed;
    const QPointer<QWidget> prompt = asked.box.data();
    EXPECT_TRUE(waitUntil([&] { return stackedAbove(windowOf(*prompt), other.window); }, patienceMs))
        << "the prompt arrived behind the other program";

    ASSERT_NO_FATAL_FAILURE(other.typeReturn([&] { return allowed.has_value(); }));
    EXPECT_EQ(allowed, std::nullopt) << "a Return typed in another program answered the prompt";
    EXPECT_EQ(keyboardFocus(), other.window);
}

// Settings has the keyboard when an agent's request arrives: the prompt comes in front of it with the keyboard, and
// Returns typed for Settings 0.2, 0.4 and 0.6 s later answer nothing, nor does a click on its "Allow"; once it has
// had the keyboard for its second, Escape denies it.
TEST(FrontWindowsTest, KeysAndClicksWithinThePromptsFirstSecondAnswerNothing) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    const QPointer<QWidget> settings = tray.openSettings(SettingsTab::general);
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(settings); }, patienceMs));

    Prompt prompt;
    prompt.ask();
    ASSERT_NE(prompt.box, nullptr);
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(prompt.box, {settings}); }, patienceMs))
        << "the prompt is not in front with the keyboard";
    for (const double s : {0.2, 0.2, 0.2}) {
        prompt.timers.advance(s);
        ASSERT_NO_FATAL_FAILURE(inputHandled({QStringLiteral("key"), QStringLiteral("Return")}));
        EXPECT_EQ(prompt.allowed, std::nullopt) << "a Return answered the prompt within its first second";
    }
    EXPECT_FALSE(prompt.answerable());

    QAbstractButton* allow = prompt.allow();
    ASSERT_NE(allow, nullptr);
    int pressed = 0;
    QObject::connect(allow, &QAbstractButton::pressed, allow, [&pressed] { ++pressed; });
    const QPoint onAllow = allow->mapToGlobal(allow->rect().center());
    ASSERT_NO_FATAL_FAILURE(inputHandled({QStringLiteral("mousemove"), QString::number(onAllow.x()),
                                          QString::number(onAllow.y()), QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_EQ(prompt.allowed, std::nullopt) << "a click answered the prompt within its first second";
    EXPECT_EQ(pressed, 0);

    ASSERT_NO_FATAL_FAILURE(prompt.answerWith(QStringLiteral("Escape")));
    EXPECT_EQ(prompt.allowed, std::optional(false));
    if (settings) settings->close();
}

// Two requests in a row over Settings: the first, answered by a Return once its second has passed, is allowed; the
// second arrives as the keyboard goes back to Settings, and a Return typed 0.2 s after it shows answers nothing.
TEST(FrontWindowsTest, APromptRightAfterAnotherAnswersNoReturnWithinItsFirstSecond) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    const QPointer<QWidget> settings = tray.openSettings(SettingsTab::general);
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(settings); }, patienceMs));

    Prompt first;
    first.ask();
    ASSERT_NE(first.box, nullptr);
    ASSERT_NO_FATAL_FAILURE(first.answerWith(QStringLiteral("Return")));
    EXPECT_EQ(first.allowed, std::optional(true));

    Prompt second;
    ASSERT_NO_FATAL_FAILURE(second.askOnScreen());
    // The window manager may leave the keyboard with Settings, which Qt counts as the prompt's.
    second.timers.advance(0.2);
    ASSERT_NO_FATAL_FAILURE(inputHandled({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_EQ(second.allowed, std::nullopt) << "a Return typed 0.2 s after it showed answered the second prompt";

    // Brought forward, as a window asked for or a click on it does, it answers once its guard has passed.
    ASSERT_TRUE(bringModalDialogForward());
    ASSERT_NO_FATAL_FAILURE(second.answerWith(QStringLiteral("Escape")));
    EXPECT_EQ(second.allowed, std::optional(false));
    if (settings) settings->close();
}

// A window asked for while the prompt is up, by the application itself (the dashboard once its days are read),
// does not open under or over it: the prompt comes forward with the keyboard, and the window opens once the prompt
// is answered, in front with the keyboard and as an ordinary window, never above other programs.
TEST(FrontWindowsTest, AWindowAskedForBesideThePromptOpensOnceItIsAnswered) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    Prompt prompt;
    ASSERT_NO_FATAL_FAILURE(prompt.askOnScreen());

    const QPointer<QWidget> asked = tray.openSettings(SettingsTab::general);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(waitUntil([&] { return frontWithKeyboard(prompt.box); }, patienceMs))
        << "the prompt did not come forward with the keyboard";
    EXPECT_FALSE(asked->isVisible()) << "the window opened beside the prompt";
    EXPECT_FALSE(keptAbove(windowOf(*asked)));

    ASSERT_NO_FATAL_FAILURE(prompt.answerWith(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return frontWithKeyboard(asked); }, patienceMs))
        << "the window asked for did not open once the prompt was answered";
    EXPECT_FALSE(keptAbove(windowOf(*asked))) << "the window asked for stays above other programs";
    if (asked) asked->close();
}

// Ctrl+, held in Settings: the Settings window it opens takes the keyboard while the key is still down, and the
// key's repeats arrive there; they open no further window, and the key, let go, has opened one.
TEST(FrontWindowsTest, AHeldCtrlCommaOpensOneWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Tray tray;
    const QPointer<QWidget> first = tray.openSettings(SettingsTab::general);
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(first); }, patienceMs));
    const int shown = Tray::settingsWindowsShown();
    {
        HeldKey held(QStringLiteral("ctrl+comma"), Qt::Key_Comma);
        QPointer<QWidget> opened;
        ASSERT_TRUE(waitUntil(
            [&] {
                opened = tray.settings.window();
                return opened != first && frontWithKeyboard(opened);
            },
            patienceMs))
            << "Ctrl+, opened no window that took the keyboard";
        // Several of the key's repeats have reached the window it opened.
        EXPECT_TRUE(held.awaitPresses(*opened, 3)) << "the key's repeats never reached the window it opened";
        held.letGo();
    }
    EXPECT_EQ(Tray::settingsWindowsShown(), shown + 1);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("settings-window")) window->close();
}

}  // namespace
}  // namespace ostrel::test
