#pragma once
// Who holds the keyboard, the window system's input focus: a window of the application or another program's. Asked
// by the questions that wait for a second with the keyboard and by the presentation of a question that arrives by
// itself.
#include <functional>

class QWidget;

namespace ostrel {

// Whether `window` is on the screen and holds the keyboard, as the window system has it: on X11 the application may
// count a window active while the X server sends the keys to another one.
bool holdsTheKeyboard(const QWidget& window);

// Whether another program's window holds the keyboard, as the window system has it: on X11 the input focus is on a
// window that is neither the application's own, nor a frame the window manager put around one of them, nor nobody's:
// none, the pointer's root, a root window, or a window the window manager made that frames no other program's window
// (where it parks the keyboard when no window has it). False off X11, where no other program is asked about.
bool anotherProgramHoldsTheKeyboard();

// Who answers those questions: the window system, or a test's own answers where it gives them.
struct KeyboardHolder {
    // Whether a window holds the keyboard; none: holdsTheKeyboard.
    std::function<bool(const QWidget&)> holdsKeyboard = {};
    // Whether another program's window holds it; none: anotherProgramHoldsTheKeyboard.
    std::function<bool()> anotherProgramHoldsKeyboard = {};

    bool holds(const QWidget& window) const;
    bool withAnotherProgram() const;
};

}  // namespace ostrel
