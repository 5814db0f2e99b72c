#pragma once
// A window of the application shown without taking the keyboard (Qt::WindowDoesNotAcceptFocus until it is on the
// screen): while a modal question is held so, Qt's X11 platform relays the keyboard to it each time a window it blocks
// loses or gains the keyboard, and Qt turns that relay down with a warning on standard error. The refusal is what the
// question wants; the warning says nothing the user could act on.

namespace ostrel {

// Marks a window as held without the keyboard for as long as it lives. While any is, Qt's refusal to give such a
// window the keyboard is not written to standard error; every other message goes on as before.
class HeldWithoutFocus {
public:
    HeldWithoutFocus();
    ~HeldWithoutFocus();
    HeldWithoutFocus(const HeldWithoutFocus&) = delete;
    HeldWithoutFocus& operator=(const HeldWithoutFocus&) = delete;
};

}  // namespace ostrel
