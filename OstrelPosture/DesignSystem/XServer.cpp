#include "DesignSystem/XServer.hpp"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdlib>

namespace ostrel {

xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t xAtom(xcb_connection_t& connection, std::string_view name, bool existingOnly) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        &connection,
        xcb_intern_atom(&connection, existingOnly ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t xKeyboardFocus(xcb_connection_t& connection) {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(&connection, xcb_get_input_focus(&connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

}  // namespace ostrel
