// Which window is in front with the keyboard on a desktop as users have it (run under scripts/with-desktop
// --window-manager --status-watcher): openbox stacks and focuses the windows, and the tray is a StatusNotifier item
// whose menu the test works over D-Bus as a tray host does, outside Qt's handling of modal dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>
#include <vector>

#include "Copy/Copy.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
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

// `window` on the screen, holding the application's keyboard.
bool activeOnScreen(const QWidget* window) {
    return window && QApplication::activeWindow() == window && window->windowHandle() &&
           window->windowHandle()->isExposed();
}

// The tray item as the composition wires it, with its menu's keys watched in every window: "Settings…" opens
// Settings on General, a new window at each choice, as the window routes do. Records the texts of the menu's items
// as they are chosen, once each item has done its work.
struct Tray {
    Tray() {
        item.setCallbacks(
            {.onRecalibrate = [] {}, .onDashboard = [] {}, .onSettings = [this] { openSettings(SettingsTab::general); }});
        new MenuKeys(item.menu());
        // After the item's own rebuild of the menu, so each item's work comes before the record.
        QObject::connect(&item.menu(), &QMenu::aboutToShow, &item.menu(), [this] {
            for (QAction* action : item.menu().actions())
                QObject::connect(action, &QAction::triggered, action, [this, action] { chosen.push_back(action->text()); });
        });
        rig.context.session = &session;
    }

    QWidget* openSettings(SettingsTab tab) {
        settings.show(rig.settings, tab, rig.context);
        return settings.window();
    }

    // The settings windows on the screen.
    static int settingsWindowsShown() {
        int shown = 0;
        for (const QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("settings-window") && window->isVisible()) ++shown;
        return shown;
    }

    // The tray's "Settings…", chosen as a host does; returns once the item has done its work.
    void chooseSettings() {
        const size_t before = chosen.size();
        ASSERT_NO_FATAL_FAILURE(host.clickMenuEntry(qstr(Copy::menuSettings)));
        ASSERT_TRUE(waitUntil([&] { return chosen.size() > before; }, patienceMs)) << "the click chose nothing";
        ASSERT_EQ(chosen.back(), qstr(Copy::menuSettings));
    }

    StatusItemController item;
    SessionModel session{std::make_unique<FakeAuthService>()};
    SettingsRig rig;
    SettingsWindowController settings;
    StatusNotifierHost host;
    std::vector<QString> chosen;
};

// A window of the application, on the screen with the keyboard as the window manager has it.
bool frontWithKeyboard(const QWidget* window, const std::vector<const QWidget*>& others = {}) {
    if (!activeOnScreen(window)) return false;
    std::vector<xcb_window_t> below;
    for (const QWidget* other : others) below.push_back(windowOf(*other));
    return inFrontWithTheKeyboard(windowOf(*window), below);
}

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
    // Works the dialog open on the screen, with the application's windows it must stay above.
    const auto bringForward = [&tray](QWidget* dialog, const std::vector<const QWidget*>& behind) {
        ASSERT_TRUE(waitUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); },
                              patienceMs));
        const int shown = Tray::settingsWindowsShown();
        ASSERT_NO_FATAL_FAILURE(tray.chooseSettings());
        EXPECT_EQ(Tray::settingsWindowsShown(), shown) << "a settings window opened beside the dialog";
        EXPECT_TRUE(waitUntil([&] { return frontWithKeyboard(dialog, behind); }, patienceMs))
            << "the dialog is not in front with the keyboard";
        const QPointer<QWidget> open = dialog;
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, patienceMs)) << "Escape did not answer it";
    };

    {
        SCOPED_TRACE("the tuning prompt over the onboarding");
        Opened<OnboardingWindowRig> onboarding;
        ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(onboarding.window); }, patienceMs));
        std::optional<bool> allowed;
        MessageBoxTuningPrompt::shared().ask(tuningPromptText("heavy_enter_s", 8.0, 12.0),
                                             [&allowed](bool answer) { allowed = answer; });
        auto* prompt = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        ASSERT_NO_FATAL_FAILURE(bringForward(prompt, {onboarding.window}));
        EXPECT_EQ(allowed, std::optional(false));
    }
    {
        SCOPED_TRACE("the Delete… confirmation over its settings window");
        QWidget* privacy = tray.openSettings(SettingsTab::privacy);
        ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(privacy); }, patienceMs));
        auto* deleteButton = findNamed<QAbstractButton>(*privacy, QStringLiteral("button-delete"));
        ASSERT_NE(deleteButton, nullptr);
        bool asked = false;
        QTimer::singleShot(0, [&] {
            const QPointer<QWidget> box = QApplication::activeModalWidget();
            if (!box) return;
            asked = true;
            bringForward(box, {privacy});
            // However it went, the confirmation is answered, so the test goes on.
            if (box && box->isVisible()) box->close();
        });
        deleteButton->click();
        EXPECT_TRUE(asked);
    }
}

// An agent's tuning request arrives while the user types in another program: the prompt shows, above that
// program's window, but the keyboard stays where it is, so a Return typed there never answers the prompt.
TEST(FrontWindowsTest, ThePromptArrivesWithoutTakingTheKeyboardFromAnotherProgram) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    QProcess other;
    other.start(QStringLiteral(OSTREL_FOREIGN_WINDOW), QStringList());
    QByteArray said;
    const auto says = [&](const QByteArray& line) {
        said += other.readAllStandardOutput();
        return said.contains(line);
    };
    ASSERT_TRUE(waitUntil([&] { return says("window "); }, patienceMs)) << "the other program showed no window";
    const xcb_window_t otherWindow = said.mid(said.indexOf("window ") + 7).split('\n').first().toUInt();
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("windowactivate"), QString::number(otherWindow)}));
    ASSERT_TRUE(waitUntil([&] { return keyboardFocus() == otherWindow; }, patienceMs));

    std::optional<bool> allowed;
    MessageBoxTuningPrompt::shared().ask(tuningPromptText("heavy_enter_s", 8.0, 12.0),
                                         [&allowed](bool answer) { allowed = answer; });
    const QPointer<QWidget> prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return prompt->windowHandle()->isExposed(); }, patienceMs));
    EXPECT_TRUE(waitUntil([&] { return stackedAbove(windowOf(*prompt), otherWindow); }, patienceMs))
        << "the prompt arrived behind the other program";

    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitUntil([&] { return says("return\n") || allowed; }, patienceMs)) << "the Return went nowhere";
    EXPECT_TRUE(says("return\n")) << "the other program lost the keyboard";
    EXPECT_EQ(allowed, std::nullopt) << "a Return typed in another program answered the prompt";
    EXPECT_EQ(keyboardFocus(), otherWindow);

    if (prompt) prompt->close();
    other.kill();
    other.waitForFinished();
}

}  // namespace
}  // namespace ostrel::test
