#pragma once
// What the application asks the X server directly, where Qt has no call for it.
#include <optional>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace ostrel {

// The application's connection to the X server; none on another window system or before the application exists.
xcb_connection_t* xConnection();

// The X atom named `name` on `connection`; made when the server has none of that name, unless `existingOnly`.
// XCB_ATOM_NONE when the server has none (`existingOnly`) or could not be asked.
xcb_atom_t xAtom(xcb_connection_t& connection, std::string_view name, bool existingOnly = false);

// The window that holds the keyboard focus on `connection`'s server; XCB_WINDOW_NONE also when it could not be asked.
xcb_window_t xKeyboardFocus(xcb_connection_t& connection);

// Where `window` stands in the window tree: the root it lies under, its parent (XCB_WINDOW_NONE for a root) and
// the windows it holds.
struct XTreePlace {
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t parent = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> children;
};
// None when the window has gone; asked so that no error reaches the application's event queue.
std::optional<XTreePlace> xTreePlace(xcb_connection_t& connection, xcb_window_t window);

// The windows of other clients that `window` holds, at any depth, each without what it holds in turn: the client
// window a frame holds, and none in a window the client keeps for itself. None when a window went as it was asked.
std::optional<std::vector<xcb_window_t>> xOtherClientsWindowsIn(xcb_connection_t& connection, xcb_window_t window);

// Whether windows `a` and `b` were made by one client of the server: it numbers each client's windows within a range
// of its own.
bool xMadeBySameClient(xcb_connection_t& connection, xcb_window_t a, xcb_window_t b);
// Whether `window` was made on `connection`, by this application.
bool xMadeHere(xcb_connection_t& connection, xcb_window_t window);

// The window the window manager names as its own on `root` (_NET_SUPPORTING_WM_CHECK); XCB_WINDOW_NONE without one.
xcb_window_t xWindowManagersWindow(xcb_connection_t& connection, xcb_window_t root);

// The windows at the top of the tree of each of `connection`'s screens, which their roots hold: the window manager's
// frames, and the windows it does not frame.
std::vector<xcb_window_t> xTopLevelWindows(xcb_connection_t& connection);

// Asks to hear of the keyboard focus reaching or leaving each of `windows`, or within them (other programs', whose
// focus the application does not hear of otherwise), or, `watch` false, to hear no more of it; what else the
// application hears of them stays. A window gone meanwhile is passed over without an error reaching the
// application's event queue.
void xWatchFocus(xcb_connection_t& connection, const std::vector<xcb_window_t>& windows, bool watch);

// Asks the window manager on `root` to make `window` the active one (_NET_ACTIVE_WINDOW): as an application asks for
// its own window (`byTheUser` false), stamped with the time of the user's act it answers, or as a taskbar does at the
// user's choice (`byTheUser`), which a window manager grants as the user's own act. `current` is the requester's
// window that holds the keyboard now, or XCB_WINDOW_NONE.
void xRequestActivation(xcb_connection_t& connection, xcb_window_t root, xcb_window_t window, bool byTheUser,
                        xcb_timestamp_t time, xcb_window_t current);

// The X server's time `event` bears: that of a key, a button, the pointer's move or crossing, or a property's change;
// none for an event that bears none.
std::optional<xcb_timestamp_t> xEventTime(const xcb_generic_event_t& event);

// The symbol on the first level of the key of `keycode`, as the server's keyboard map has it; XCB_NO_SYMBOL when it
// has none there or the server could not be asked.
xcb_keysym_t xKeySymbol(xcb_connection_t& connection, xcb_keycode_t keycode);

}  // namespace ostrel
