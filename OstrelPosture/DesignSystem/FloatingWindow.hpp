#pragma once
#include <optional>

class QWidget;

namespace ostrel {

// Makes `window` a floating window that is exactly its card: frameless, above normal windows, a tool window that
// never takes the keyboard focus, shown without activating the application, whose whole rectangle is the card with
// corners of `cornerRadiusPx` (clamped to half the shorter side, so OstSpacing::radiusFull gives a capsule). Where a
// compositor runs the corners are drawn on transparency; where none runs, transparent pixels would show black, so
// the window is cut to the card's shape by a mask that follows every resize, and the pointer reaches it only there.
void makeCardWindow(QWidget& window, double cornerRadiusPx);

// Whether the desktop composites windows, so that transparent pixels show what lies beneath: on X11 while a
// compositing manager holds its selection, always on Wayland, never on a platform without a desktop.
bool desktopComposites();
// Tests choose the answer (nothing: ask the desktop again).
void overrideDesktopComposites(std::optional<bool> composites);

}  // namespace ostrel
