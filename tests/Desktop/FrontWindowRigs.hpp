#pragma once
// The application's windows and questions as the desktop tests under a window manager work them (scripts/with-desktop
// --window-manager --status-watcher): the tray item as the composition wires it, an agent's tuning request on a clock
// of the test's own, and another program's window that has the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>
#include <vector>

#include "Copy/Copy.hpp"
#include "DesignSystem/AnswerGuard.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "MCP/TuningPrompt.hpp"
#include "ManagedWindows.hpp"
#include "QuestionClock.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "StatusNotifierHost.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"
#include "XInput.hpp"

namespace ostrel::test {

// `window` on the screen, holding the application's keyboard.
inline bool activeOnScreen(const QWidget* window) {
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

    // The tray's entry labelled `label`, chosen as a host does; returns once the item has done its work.
    void choose(std::string_view label) {
        const size_t before = chosen.size();
        ASSERT_NO_FATAL_FAILURE(host.clickMenuEntry(qstr(label)));
        ASSERT_TRUE(waitUntil([&] { return chosen.size() > before; }, patienceMs)) << "the click chose nothing";
        ASSERT_EQ(chosen.back(), qstr(label));
    }
    void chooseSettings() { choose(Copy::menuSettings); }

    StatusItemController item;
    SessionModel session{std::make_unique<FakeAuthService>()};
    SettingsRig rig;
    SettingsWindowController settings;
    StatusNotifierHost host;
    std::vector<QString> chosen;
};

// A window of the application, on the screen with the keyboard as the window manager has it.
inline bool frontWithKeyboard(const QWidget* window, const std::vector<const QWidget*>& others = {}) {
    if (!activeOnScreen(window)) return false;
    std::vector<xcb_window_t> below;
    for (const QWidget* other : others) below.push_back(windowOf(*other));
    return inFrontWithTheKeyboard(windowOf(*window), below);
}

// An agent's tuning request as the application asks it, its guard on a clock that moves only when the test says:
// whatever the machine's speed, a key typed before that is typed within the guard.
struct Prompt {
    // Gone with the test: a dialog closed from the test's own body would wait for an event loop to delete it.
    ~Prompt() { delete box.data(); }

    void ask() {
        allowed.reset();
        prompt.ask(tuningPromptText("heavy_enter_s", 8.0, 12.0), [this](bool answer) { allowed = answer; });
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }
    // Asks, and waits until the prompt is on the screen.
    void askOnScreen() {
        ask();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(waitUntil([this] { return box->windowHandle() && box->windowHandle()->isExposed(); }, patienceMs));
    }

    QAbstractButton* allow() const {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == qstr(TuningPrompt::allowButton)) return button;
        return nullptr;
    }
    bool answerable() const { return box && allow() && allow()->isEnabled(); }

    // Moves the clock on, a guard's length at a time, until the prompt answers keys: once it has had the keyboard
    // for the whole of one, as the window system has it.
    bool passGuard() {
        return waitUntil(
            [this] {
                timers.advance(AnswerTiming::defaultGuardS);
                return answerable();
            },
            patienceMs);
    }

    // Types `key` once the guard has passed, and waits until it has answered the prompt. A window manager that takes
    // the keyboard from the prompt and gives it back after the guard has passed guards it anew, and the key typed
    // meanwhile answers nothing: it is typed again once the prompt answers keys.
    void answerWith(const QString& key) {
        const QDeadlineTimer deadline(patienceMs);
        while (!allowed.has_value()) {
            ASSERT_FALSE(deadline.hasExpired()) << key.toStdString() << " did not answer it";
            ASSERT_TRUE(passGuard()) << "the prompt never answered keys";
            ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), key}));
            waitUntil([this] { return allowed.has_value() || !answerable(); }, patienceMs);
        }
    }

    FakeClock clock;
    ManualTimerFactory timers{clock};
    AnswerTiming timing{.timers = &timers, .clock = &clock};
    MessageBoxTuningPrompt prompt{timing};
    std::optional<bool> allowed;
    QPointer<QMessageBox> box;
};

// Types `key`, or clicks with `arguments`, and returns once the application has handled what the X server made of
// it, in whichever of its windows the input went.
inline void inputHandled(const QStringList& arguments) {
    ASSERT_NO_FATAL_FAILURE(xdotool(arguments));
    // A round trip to the server: the input, sent before, has come, and Qt hands it on before returning.
    QGuiApplication::sync();
}

// Another program's window with the keyboard: a line to type in, which says each Return typed there.
struct ForeignProgram {
    ~ForeignProgram() {
        process.kill();
        process.waitForFinished();
    }

    // Starts it and gives it the keyboard, as a click on it would.
    void start() {
        process.start(QStringLiteral(OSTREL_FOREIGN_WINDOW), QStringList());
        ASSERT_TRUE(waitUntil([&] { return says("window "); }, patienceMs)) << "the other program showed no window";
        window = said.mid(said.indexOf("window ") + 7).split('\n').first().toUInt();
        ASSERT_NO_FATAL_FAILURE(takeKeyboard());
    }
    void takeKeyboard() {
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("windowactivate"), QString::number(window)}));
        ASSERT_TRUE(waitUntil([&] { return keyboardFocus() == window; }, patienceMs));
    }
    // Gives it the keyboard by a click into its line, as the user does, once it is in front of the others. The
    // application's event loop stands still meanwhile, so that it hears of the click only afterwards.
    void clickIn() {
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("windowraise"), QString::number(window)},
              QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                          QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")}}) {
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"), arguments);
            ASSERT_TRUE(xdotool.waitForFinished(patienceMs)) << "xdotool: " << xdotool.errorString().toStdString();
            ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
        }
        const QDeadlineTimer deadline(patienceMs);
        while (keyboardFocus() != window) {
            ASSERT_FALSE(deadline.hasExpired()) << "the click gave the other program no keyboard";
            QThread::msleep(10);
        }
    }
    // Whether it has said `line` so far.
    bool says(const QByteArray& line) {
        said += process.readAllStandardOutput();
        return said.contains(line);
    }
    int returnsSaid() {
        said += process.readAllStandardOutput();
        return int(said.count("return\n"));
    }
    // Types a Return, and waits until it has said so or `answered` tells that something else took it.
    void typeReturn(const std::function<bool()>& answered) {
        const int before = returnsSaid();
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        EXPECT_TRUE(waitUntil([&] { return returnsSaid() > before || answered(); }, patienceMs))
            << "the Return went nowhere";
        EXPECT_GT(returnsSaid(), before) << "the other program lost the keyboard";
    }

    QProcess process;
    QByteArray said;
    xcb_window_t window = 0;
};

}  // namespace ostrel::test
