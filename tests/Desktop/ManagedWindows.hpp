#pragma once
// What a window manager (openbox, under scripts/with-desktop --window-manager) shows of the windows: their stacking,
// the window that holds the keyboard, and a window's state, read from the X server as any program could.
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

#include "DesignSystem/XServer.hpp"

namespace ostrel::test {

inline xcb_atom_t xAtom(const char* name) {
    return ostrel::xAtom(*xConnection(), name);
}

// The 32-bit values of a window's property `name`.
inline std::vector<uint32_t> xProperty(xcb_window_t window, const char* name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        xConnection(), xcb_get_property(xConnection(), 0, window, xAtom(name), type, 0, 1024), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

inline xcb_window_t xRoot() {
    return xcb_setup_roots_iterator(xcb_get_setup(xConnection())).data->root;
}

inline xcb_window_t windowOf(const QWidget& window) {
    return static_cast<xcb_window_t>(window.winId());
}

// Whether `upper` lies above `lower` in the window manager's stacking of the windows it manages.
inline bool stackedAbove(xcb_window_t upper, xcb_window_t lower) {
    const std::vector<uint32_t> order = xProperty(xRoot(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

// The window that holds the X keyboard focus.
inline xcb_window_t keyboardFocus() {
    return xKeyboardFocus(*xConnection());
}

// `window` holds the keyboard and lies above each of `others`, as the window manager has them.
inline bool inFrontWithTheKeyboard(xcb_window_t window, const std::vector<xcb_window_t>& others) {
    return keyboardFocus() == window &&
           std::all_of(others.begin(), others.end(), [window](xcb_window_t other) { return stackedAbove(window, other); });
}

// Whether the window manager keeps `window` above ordinary windows.
inline bool keptAbove(xcb_window_t window) {
    const std::vector<uint32_t> states = xProperty(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), xAtom("_NET_WM_STATE_ABOVE")) != states.end();
}

}  // namespace ostrel::test
