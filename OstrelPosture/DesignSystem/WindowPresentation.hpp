#pragma once
#include <QWidget>

#include "DesignSystem/KeyboardHolder.hpp"

namespace ostrel {

// Shows `window`, brings it to the front and gives it the keyboard. Qt closes an open popup (the status popover, a
// menu) on the way, as it should for a window the user opened from that popup.
//
// The application's floating windows (the onboarding, the recalibration guide: above other windows, taking the
// keyboard) would cover any other window: one presented while they are up stays above them until they have all
// gone, then it is an ordinary window again. Asked for while a modal dialog is open, the window waits: the dialog
// comes forward with the keyboard, and the window is presented once the dialog has gone (not at all when it was
// closed meanwhile).
void presentWindow(QWidget& window);

// Shows `window` in front without taking the keyboard from where it is, another program's window included, also
// when it is a modal dialog (which Qt would activate as it maps it). Once it is on the screen, it takes the keyboard
// when the user turns to it: a click on it, or bringModalDialogForward. For a window that arrives by itself while the
// application does not have the keyboard, so that no key meant for another program answers it.
void showWithoutTakingTheKeyboard(QWidget& window);

// Shows a question that arrived by itself rather than at the user's request (an agent's request, the crash report
// question): in front with the keyboard when the keyboard is the application's as it shows, a window of it holding
// it already or `handOver` given (it follows at once a question answered with the keyboard), and no other program's
// window holding it as `keyboard` tells (by default the window system), nor, handed over, having held it since the
// answer; else without taking the keyboard from another program. Handed over, the keyboard is asked for as of the
// answering key, and given back where another program held it before it arrived. The question takes `handOver`.
void showArrivedQuestion(QWidget& question, KeyboardHandOver* handOver = nullptr, const KeyboardHolder& keyboard = {});

// While a modal dialog is open, brings it to the front with the keyboard and answers true; false when none is open.
// For a window asked for from outside the dialog's reach, such as the tray's menu, whose items a StatusNotifier tray
// triggers over D-Bus past Qt's modal handling: that window does not open, the dialog to answer comes forward.
bool bringModalDialogForward();

// Escape closes `window` as its close button does, wherever the focus is in it (a popup open above it takes its
// own Escape first).
void closeOnEscape(QWidget& window);

// For a window that arrives on its own rather than at the user's request, such as the onboarding at launch: a popup
// the user has open at that moment stays open, above the new window, and the window takes the keyboard only once the
// popup has closed the usual way (a click elsewhere, a second click on the tray icon, Escape). Without an open popup
// this is presentWindow.
void presentWindowBesideOpenPopup(QWidget& window);

}  // namespace ostrel
