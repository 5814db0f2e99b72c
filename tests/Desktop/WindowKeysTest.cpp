// Keys and clicks in the application's windows on a real X desktop (run under scripts/with-desktop), which runs no
// window manager: a click on a window behind another brings it to the front as Qt asks the X server to on the press,
// and keys go to the window that holds the X keyboard focus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "DesignSystem/FocusVisible.hpp"
#include "Grab.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "QuestionClock.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"
#include "XInput.hpp"

namespace ostrel::test {
namespace {

// `window` on the screen, holding the keyboard.
bool activeOnScreen(const QWidget* window) {
    return window && QApplication::activeWindow() == window && window->windowHandle() &&
           window->windowHandle()->isExposed();
}

// Beside the privacy pane's Delete… confirmation, run modally as the application runs it, the menu's keys, typed on
// the keyboard, choose nothing; Escape, typed after them, still answers the confirmation.
TEST(WindowKeysTest, BesideAModalDialogTheMenusKeysChooseNothing) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    StatusItemController item;
    int chosen = 0;
    QObject::connect(&item.menu(), &QMenu::triggered, &item.menu(), [&chosen] { ++chosen; });
    // As the composition wires them.
    new MenuKeys(item.menu());
    SettingsWindowRigOn<SettingsTab::privacy> settings;
    QWidget* window = settings.open();
    ASSERT_TRUE(waitUntil([window] { return activeOnScreen(window); }, patienceMs));
    auto* deleteButton = findNamed<QAbstractButton>(*window, QStringLiteral("button-delete"));
    ASSERT_NE(deleteButton, nullptr);

    QuestionsOnTheTestsClock questions;
    bool asked = false;
    bool answeredByEscape = false;
    QTimer::singleShot(0, [&] {
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        asked = true;
        // Once it answers keys: it answers none within its first second with the keyboard.
        if (waitUntil([&] { return activeOnScreen(box); }, patienceMs) && questions.passGuard(*box)) {
            // In one go, as typed: Escape comes to the confirmation after the others were handled.
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma"), QStringLiteral("ctrl+q"),
                     QStringLiteral("Escape")});
            answeredByEscape = waitUntil([&] { return !box || !box->isVisible(); }, patienceMs);
        }
        // However the keys went, the confirmation is answered, so the test goes on.
        if (box && box->isVisible()) box->reject();
    });
    deleteButton->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(answeredByEscape);
    EXPECT_EQ(chosen, 0);
}

// A click on a control of a window behind another brings the window to the front with the focus on that control;
// the next Tab moves on from it, as in the window that was in front.
TEST(WindowKeysTest, TabAfterAClickInAWindowBehindAnotherMovesOn) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    SettingsWindowRig settings;
    QWidget* behind = settings.open();
    ASSERT_TRUE(waitUntil([behind] { return activeOnScreen(behind); }, patienceMs));
    auto* control = findNamed(*behind, QStringLiteral("tab-general"));
    ASSERT_NE(control, nullptr);
    const QPoint point = control->mapToGlobal(control->rect().center());
    SignInWindowRig signIn;
    QWidget* front = signIn.open();
    ASSERT_NE(front, nullptr);
    // Over most of the settings window, beside the control.
    front->move(point + QPoint(40, -40));
    ASSERT_TRUE(waitUntil([front] { return activeOnScreen(front); }, patienceMs));
    QGuiApplication::sync();

    clickAt(point);
    ASSERT_TRUE(waitUntil([&] { return activeOnScreen(behind) && control->hasFocus(); }, patienceMs))
        << "the click did not bring the window to the front with the focus on the control";
    ASSERT_FALSE(FocusVisible::instance().on());
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    ASSERT_TRUE(waitUntil([] { return FocusVisible::instance().on(); }, patienceMs)) << "the Tab never came";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName().toStdString(), "tab-nudges");
}

}  // namespace
}  // namespace ostrel::test
