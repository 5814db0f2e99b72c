#pragma once
// What the application asks the X server directly, where Qt has no call for it.
#include <string_view>
#include <xcb/xcb.h>

namespace ostrel {

// The application's connection to the X server; none on another window system or before the application exists.
xcb_connection_t* xConnection();

// The X atom named `name` on `connection`; made when the server has none of that name, unless `existingOnly`.
// XCB_ATOM_NONE when the server has none (`existingOnly`) or could not be asked.
xcb_atom_t xAtom(xcb_connection_t& connection, std::string_view name, bool existingOnly = false);

// The window that holds the keyboard focus on `connection`'s server; XCB_WINDOW_NONE also when it could not be asked.
xcb_window_t xKeyboardFocus(xcb_connection_t& connection);

}  // namespace ostrel
