// Keys and clicks in the application's windows on a real X desktop (run under scripts/with-desktop), which runs no
// window manager: a click on a window behind another brings it to the front as Qt asks the X server to on the press,
// and keys go to the window that holds the X keyboard focus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <X11/keysym.h>
#include <memory>
#include <vector>

#include "DesignSystem/FocusVisible.hpp"
#include "DesignSystem/LoneModifiers.hpp"
#include "DesignSystem/XServer.hpp"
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

// The presses of keys that reach the application's windows, as Qt delivers them, from its making on.
class KeyPresses final : public QObject {
public:
    KeyPresses() { QCoreApplication::instance()->installEventFilter(this); }

    // The first press of the key whose symbol is `symbol`, as Qt has it; none yet.
    const QKeyEvent* of(xcb_keysym_t symbol) const {
        for (const auto& press : presses_)
            if (press->nativeVirtualKey() == symbol) return press.get();
        return nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each press once: as it reaches its window, before Qt passes it on to the window's controls.
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            presses_.emplace_back(static_cast<QKeyEvent*>(event->clone()));
        return false;
    }

private:
    std::vector<std::unique_ptr<QKeyEvent>> presses_;
};

// The keys that are no keyboard use yet are the same keys whichever way they are told: typed on the X keyboard, each
// is a lone modifier or not alike as Qt delivers it (the focus ring, a guarded question), as the X server's keyboard
// map has it (a guarded question's watch of the keys Qt drops) and by the key Qt names it alone (a key a program
// makes). AltGr, as ISO_Level3_Shift or as Mode_switch, is one.
TEST(WindowKeysTest, ALoneModifierIsOneToQtAndToTheXServerAlike) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    struct Case {
        const char* name;  // the symbol's name, as xdotool takes it
        xcb_keysym_t symbol;
        bool lone;
    };
    // The keys of the display's own keyboard map, each on the first level of a key of its own.
    const Case cases[] = {
        {"Shift_L", XK_Shift_L, true},
        {"Shift_R", XK_Shift_R, true},
        {"Control_L", XK_Control_L, true},
        {"Control_R", XK_Control_R, true},
        {"Alt_L", XK_Alt_L, true},
        {"Alt_R", XK_Alt_R, true},
        {"Super_L", XK_Super_L, true},
        {"Super_R", XK_Super_R, true},
        {"ISO_Level3_Shift", XK_ISO_Level3_Shift, true},
        {"Mode_switch", XK_Mode_switch, true},
        {"Caps_Lock", XK_Caps_Lock, true},
        {"Num_Lock", XK_Num_Lock, true},
        {"Scroll_Lock", XK_Scroll_Lock, true},
        {"a", XK_a, false},
        {"Tab", XK_Tab, false},
        {"Return", XK_Return, false},
        {"F1", XK_F1, false},
        {"Menu", XK_Menu, false},
        {"Henkan_Mode", XK_Henkan_Mode, false},
    };
    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&window] { return activeOnScreen(&window); }, patienceMs));
    xcb_connection_t* connection = xConnection();
    ASSERT_NE(connection, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyPresses presses;
        // Twice, so that a lock key leaves its lock as it was for the keys after it.
        const QString name = QString::fromLatin1(c.name);
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), name, name}));
        ASSERT_TRUE(waitUntil([&] { return presses.of(c.symbol) != nullptr; }, patienceMs)) << "the key never came";
        const QKeyEvent& pressed = *presses.of(c.symbol);
        EXPECT_EQ(isLoneModifier(pressed), c.lone) << "as Qt delivers it";
        EXPECT_EQ(isLoneModifierSymbol(xKeySymbol(*connection, static_cast<xcb_keycode_t>(pressed.nativeScanCode()))),
                  c.lone)
            << "as the X server's keyboard map has it";
        const QKeyEvent made(QEvent::KeyPress, pressed.key(), pressed.modifiers());
        EXPECT_EQ(isLoneModifier(made), c.lone) << "by the key Qt names it alone, " << pressed.key();
    }
}

}  // namespace
}  // namespace ostrel::test
