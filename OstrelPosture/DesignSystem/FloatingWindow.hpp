#pragma once

class QWidget;

namespace ostrel {

// Makes `window` a floating corner window (the nudge card, the unload flash, the teaching card): frameless, drawn
// on transparency, above normal windows, a tool window that never takes the keyboard focus, shown without
// activating the application.
void makeFloatingWindow(QWidget& window);

}  // namespace ostrel
