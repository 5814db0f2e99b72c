// Keys in the application's windows on a real X desktop (run under scripts/with-desktop): typed on the X keyboard,
// they go to the window that holds its focus.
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

#include "Grab.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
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

    bool asked = false;
    bool answeredByEscape = false;
    QTimer::singleShot(0, [&] {
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        asked = true;
        if (waitUntil([&] { return activeOnScreen(box); }, patienceMs)) {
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

}  // namespace
}  // namespace ostrel::test
