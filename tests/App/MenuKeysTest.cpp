// The tray menu's key equivalents in the application's windows: Ctrl+, chooses "Settings…" wherever the keyboard
// is, as the menu item does, except while a modal dialog holds the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <vector>

#include "Grab.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "ScopedOverrides.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"

namespace ostrel::test {
namespace {

TEST(MenuKeysTest, CtrlCommaInEveryWindowChoosesSettings) {
    ScopedReducedMotion still(true);
    struct Window {
        const char* name;
        std::function<std::unique_ptr<OpenWindow>()> open;
    };
    const Window windows[] = {
        {"onboarding", opener<OnboardingWindowRig>()}, {"settings", opener<SettingsWindowRig>()},
        {"dashboard", opener<DashboardWindowRig>()},   {"guide", opener<GuideWindowRig>()},
        {"signIn", opener<SignInWindowRig>()},
    };
    struct Press {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool choosesSettings;
    };
    const Press presses[] = {
        {"Ctrl+,", Qt::Key_Comma, Qt::ControlModifier, true},
        // Where the comma is on a shifted key (a Russian layout), Qt reports Ctrl+Shift+, for it.
        {"Ctrl+, typed with Shift", Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"Ctrl+.", Qt::Key_Period, Qt::ControlModifier, false},
        {"Ctrl+Shift+Q", Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    StatusItemController item;
    int settingsChosen = 0;
    item.setCallbacks(
        {.onRecalibrate = [] {}, .onDashboard = [] {}, .onSettings = [&settingsChosen] { ++settingsChosen; }});
    int chosen = 0;
    QObject::connect(&item.menu(), &QMenu::triggered, &item.menu(), [&chosen] { ++chosen; });
    new MenuKeys(item.menu());
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        const std::unique_ptr<OpenWindow> opened = window.open();
        ASSERT_TRUE(opened->window);
        activate(*opened->window);
        QWidget* focused = QApplication::focusWidget();
        QWidget& target = focused ? *focused : *opened->window;
        ASSERT_EQ(target.window(), opened->window.data());
        for (const Press& press : presses) {
            SCOPED_TRACE(press.name);
            const int settingsBefore = settingsChosen;
            const int chosenBefore = chosen;
            QTest::keyClick(&target, press.key, press.modifiers);
            EXPECT_EQ(settingsChosen, settingsBefore + int(press.choosesSettings));
            EXPECT_EQ(chosen, chosenBefore + int(press.choosesSettings));
        }
    }
}

// A held Ctrl+, chooses "Settings…" once: its repeats, which reach the window it opened once that has the
// keyboard, choose nothing, whether Qt reports them as repeats or as a release and a press of one time; pressed
// anew after its release, it chooses again.
TEST(MenuKeysTest, AHeldKeyChoosesOnce) {
    StatusItemController item;
    std::vector<std::unique_ptr<QWidget>> windows;
    const auto openWindow = [&windows] {
        windows.push_back(std::make_unique<QWidget>());
        activate(*windows.back());
    };
    item.setCallbacks({.onRecalibrate = [] {}, .onDashboard = [] {}, .onSettings = openWindow});
    new MenuKeys(item.menu());
    openWindow();
    const struct {
        const char* name;
        QEvent::Type type;
        ulong time;
        bool autoRepeat;
        size_t windowsAfter;
    } steps[] = {
        {"the press", QEvent::KeyPress, 100, false, 2},
        {"a repeat's release", QEvent::KeyRelease, 150, true, 2},
        {"a repeat's press", QEvent::KeyPress, 150, true, 2},
        {"a repeat's release, not told", QEvent::KeyRelease, 200, false, 2},
        {"a repeat's press, not told", QEvent::KeyPress, 200, false, 2},
        {"the release", QEvent::KeyRelease, 300, false, 2},
        {"a new press", QEvent::KeyPress, 400, false, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QKeyEvent key(step.type, Qt::Key_Comma, Qt::ControlModifier, 59, 0x2c, 0x4, QStringLiteral(","),
                      step.autoRepeat);
        key.setTimestamp(step.time);
        // The window in front has the keyboard: after the press, the one it opened.
        QApplication::sendEvent(windows.back().get(), &key);
        EXPECT_EQ(windows.size(), step.windowsAfter);
    }
}

// Beside the privacy pane's Delete… confirmation, run modally as the application runs it, Ctrl+, chooses nothing: a
// settings window opened over the confirmation would take no clicks while the keys went on to the confirmation
// unseen. The confirmation keeps its own keys: Escape answers it. (Quit has no key on this platform; the desktop
// test types Ctrl+Q too.)
TEST(MenuKeysTest, BesideAModalDialogTheKeysChooseNothingAndTheDialogKeepsItsKeys) {
    ScopedReducedMotion still(true);
    StatusItemController item;
    int chosen = 0;
    QObject::connect(&item.menu(), &QMenu::triggered, &item.menu(), [&chosen] { ++chosen; });
    new MenuKeys(item.menu());
    const auto opened = opener<SettingsWindowRigOn<SettingsTab::privacy>>()();
    ASSERT_TRUE(opened->window);
    activate(*opened->window);
    auto* deleteButton = findNamed<QAbstractButton>(*opened->window, QStringLiteral("button-delete"));
    ASSERT_NE(deleteButton, nullptr);

    bool asked = false;
    bool openAfterCtrlComma = false;
    bool closedByEscape = false;
    QTimer::singleShot(0, [&] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        asked = true;
        if (waitUntil([&] { return box->isActiveWindow() && box->isAncestorOf(QApplication::focusWidget()); })) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
            QApplication::processEvents();
            openAfterCtrlComma = box && box->isVisible() && QApplication::activeModalWidget() == box;
            if (box) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            closedByEscape = box && !box->isVisible();
        }
        // However the keys went, the confirmation is answered, so the test goes on.
        if (box && box->isVisible()) box->reject();
    });
    deleteButton->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(openAfterCtrlComma);
    EXPECT_TRUE(closedByEscape);
}

}  // namespace
}  // namespace ostrel::test
