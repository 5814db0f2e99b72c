#include "DesignSystem/KeyboardHolder.hpp"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

#include "DesignSystem/XServer.hpp"

namespace ostrel {
namespace {

// Whether `window` is one the window manager put around a window of the application on the screen (its frame, and
// whatever holds that frame): the focus may be set there rather than on the window itself.
bool framesAWindowOfTheApplication(xcb_connection_t& connection, xcb_window_t window) {
    for (QWindow* own : QGuiApplication::topLevelWindows()) {
        if (!own->handle() || !own->isVisible()) continue;
        for (std::optional<XTreePlace> place = xTreePlace(connection, xcb_window_t(own->winId()));
             place && place->parent != XCB_WINDOW_NONE && place->parent != place->root;
             place = xTreePlace(connection, place->parent))
            if (place->parent == window) return true;
    }
    return false;
}

}  // namespace

bool holdsTheKeyboard(const QWidget& window) {
    if (!window.isActiveWindow() || !window.windowHandle() || !window.windowHandle()->isExposed()) return false;
    xcb_connection_t* connection = xConnection();
    return !connection || xKeyboardFocus(*connection) == xcb_window_t(window.winId());
}

bool anotherProgramHoldsTheKeyboard() {
    xcb_connection_t* connection = xConnection();
    if (!connection) return false;
    const xcb_window_t focus = xKeyboardFocus(*connection);
    if (focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return false;
    // Every window the application makes, Qt's own included, is made on its one connection.
    if (xMadeHere(*connection, focus)) return false;
    const std::optional<XTreePlace> place = xTreePlace(*connection, focus);
    // Gone as it was asked: whose it was is not known, and the keyboard is not taken on a guess.
    if (!place) return true;
    if (place->parent == XCB_WINDOW_NONE) return false;  // a root window
    // A window the window manager made is a frame of the client window it holds, another program's or the
    // application's, or else one it keeps for itself, where it parks the keyboard when no window has it (some hold
    // windows of their own).
    const xcb_window_t windowManagers = xWindowManagersWindow(*connection, place->root);
    if (windowManagers != XCB_WINDOW_NONE && xMadeBySameClient(*connection, focus, windowManagers)) {
        const std::optional<std::vector<xcb_window_t>> framed = xOtherClientsWindowsIn(*connection, focus);
        return !framed || std::any_of(framed->begin(), framed->end(),
                                      [connection](xcb_window_t window) { return !xMadeHere(*connection, window); });
    }
    return !framesAWindowOfTheApplication(*connection, focus);
}

bool KeyboardHolder::holds(const QWidget& window) const {
    return holdsKeyboard ? holdsKeyboard(window) : holdsTheKeyboard(window);
}

bool KeyboardHolder::withAnotherProgram() const {
    return anotherProgramHoldsKeyboard ? anotherProgramHoldsKeyboard() : anotherProgramHoldsTheKeyboard();
}

}  // namespace ostrel
