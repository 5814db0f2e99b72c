#pragma once
// The keys that, pressed on their own, are not yet keyboard use: modifier and lock keys (Shift, Ctrl, Alt, AltGr,
// Super, the lock keys), the start of a shortcut or of a capital. One list, asked by the keys as Qt delivers them
// (the focus ring's keyboard use, a guarded question's keys) and as the X server sends them before Qt has seen them
// (a guarded question's watch of the keys of a window Qt blocks).
#include <cstdint>

class QKeyEvent;

namespace ostrel {

// Whether `key` is a lone modifier: by the window system's key symbol where the event carries one (on X11 and
// Wayland), else by the key Qt names it (an event a program or a test made).
bool isLoneModifier(const QKeyEvent& key);

// Whether the X key symbol (xkb's symbols are the same) `symbol` is a lone modifier.
bool isLoneModifierSymbol(std::uint32_t symbol);

}  // namespace ostrel
