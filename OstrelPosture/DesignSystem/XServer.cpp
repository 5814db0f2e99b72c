/*
 * Sends requests straight to the X server over the application's XCB connection, for what Qt has
 * no call for: atoms, the keyboard focus, the window tree, a root's properties, event masks,
 * activation requests, event times and the keyboard map. Most calls send a request, wait for its
 * reply at once and free it with std::free once read. Where a window may vanish meanwhile, the
 * error is asked back into a local pointer and freed, so it never reaches the event queue Qt
 * reads. xOtherClientsWindowsIn and xTopLevelWindows build on xTreePlace, and xMadeHere on
 * xMadeBySameClient.
 */
#include "DesignSystem/XServer.hpp"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdlib>

namespace ostrel {

xcb_connection_t* xConnection() {
    // qGuiApp is null before the application exists, and nativeInterface gives null off X11; both
    // end in nullptr.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t xAtom(xcb_connection_t& connection, std::string_view name, bool existingOnly) {
    // The name's length is narrowed to the protocol's 16-bit field.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        &connection,
        xcb_intern_atom(&connection, existingOnly ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    // A null reply, as when the connection failed, gives XCB_ATOM_NONE; std::free accepts null.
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

std::optional<XTreePlace> xTreePlace(xcb_connection_t& connection, xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    // Passing &error makes XCB hand a failure back here rather than queue it as an event.
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(&connection, xcb_query_tree(&connection, window), &error);
    std::free(error);
    if (!reply) return std::nullopt;
    // `children` points into the reply, so it is copied into the vector before the reply is freed.
    const xcb_window_t* children = xcb_query_tree_children(reply);
    XTreePlace place{.root = reply->root,
                     .parent = reply->parent,
                     .children = std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(reply))};
    std::free(reply);
    return place;
}

std::optional<std::vector<xcb_window_t>> xOtherClientsWindowsIn(xcb_connection_t& connection, xcb_window_t window) {
    std::vector<xcb_window_t> found;
    std::vector<xcb_window_t> pending{window};
    // Depth first: a child made by the same client as `window` is searched in turn, and any other
    // child is collected without looking inside. For a frame F, a child made by F's client is
    // searched and the client window in it is collected. One failed query voids the whole answer.
    while (!pending.empty()) {
        const std::optional<XTreePlace> place = xTreePlace(connection, pending.back());
        pending.pop_back();
        if (!place) return std::nullopt;
        for (const xcb_window_t child : place->children)
            (xMadeBySameClient(connection, child, window) ? pending : found).push_back(child);
    }
    return found;
}

bool xMadeBySameClient(xcb_connection_t& connection, xcb_window_t a, xcb_window_t b) {
    // The mask covers the bits a client picks for its own ids; the rest name the client. With mask
    // 0x001FFFFF, 0x04200001 and 0x04200ABC share 0x04200000, so they count as one client's.
    const std::uint32_t clientBits = ~xcb_get_setup(&connection)->resource_id_mask;
    return (a & clientBits) == (b & clientBits);
}

bool xMadeHere(xcb_connection_t& connection, xcb_window_t window) {
    // resource_id_base is the first id the server gave this connection, so its client bits are
    // this application's.
    return xMadeBySameClient(connection, window, xcb_get_setup(&connection)->resource_id_base);
}

xcb_window_t xWindowManagersWindow(xcb_connection_t& connection, xcb_window_t root) {
    // If the atom does not exist, no window manager has set the property, so it is not made.
    const xcb_atom_t check = xAtom(connection, "_NET_SUPPORTING_WM_CHECK", true);
    if (check == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    // One 32-bit item of type WINDOW, read from offset 0 of the root's property.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        &connection, xcb_get_property(&connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    // Guards a missing property (format 0) or a short value before reading 4 bytes.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

std::vector<xcb_window_t> xTopLevelWindows(xcb_connection_t& connection) {
    std::vector<xcb_window_t> windows;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(&connection)); screen.rem;
         xcb_screen_next(&screen)) {
        // A root that cannot be queried adds no windows.
        if (const std::optional<XTreePlace> place = xTreePlace(connection, screen.data->root))
            windows.insert(windows.end(), place->children.begin(), place->children.end());
    }
    return windows;
}

void xWatchFocus(xcb_connection_t& connection, const std::vector<xcb_window_t>& windows, bool watch) {
    // Beside what the application hears of the window already (Qt watches the tray's window).
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    // Every query is sent before any reply is awaited, so the round trips overlap.
    for (const xcb_window_t window : windows) asked.push_back(xcb_get_window_attributes(&connection, window));
    std::vector<xcb_void_cookie_t> requests;
    for (size_t i = 0; i < windows.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(&connection, asked[i], &error);
        std::free(error);
        if (!reply) continue;
        // your_event_mask is this client's own selection on that window; only the focus-change bit
        // is flipped.
        const std::uint32_t mask = watch ? reply->your_event_mask | XCB_EVENT_MASK_FOCUS_CHANGE
                                         : reply->your_event_mask & ~std::uint32_t(XCB_EVENT_MASK_FOCUS_CHANGE);
        std::free(reply);
        // The checked form lets its error be collected below rather than queued as an event.
        requests.push_back(xcb_change_window_attributes_checked(&connection, windows[i], XCB_CW_EVENT_MASK, &mask));
    }
    // Waits for each change; an error from a window gone meanwhile is freed here.
    for (const xcb_void_cookie_t request : requests) std::free(xcb_request_check(&connection, request));
}

void xRequestActivation(xcb_connection_t& connection, xcb_window_t root, xcb_window_t window, bool byTheUser,
                        xcb_timestamp_t time, xcb_window_t current) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = xAtom(connection, "_NET_ACTIVE_WINDOW");
    // Values as the window manager protocol numbers them.
    event.data.data32[0] = byTheUser ? 2 : 1;  // the source: a taskbar, or an application
    event.data.data32[1] = time;
    event.data.data32[2] = current;
    // Sent to the root with both substructure masks, where a window manager listens for such
    // requests.
    xcb_send_event(&connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // No reply is awaited, so the request would otherwise stay in XCB's buffer.
    xcb_flush(&connection);
}

std::optional<xcb_timestamp_t> xEventTime(const xcb_generic_event_t& event) {
    // The high bit marks an event sent by another client; masking it lets those match too.
    switch (event.response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY:
            // These five event types hold their time at one offset, so one cast reads it for all.
            return reinterpret_cast<const xcb_key_press_event_t&>(event).time;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
            return reinterpret_cast<const xcb_enter_notify_event_t&>(event).time;
        case XCB_PROPERTY_NOTIFY:
            return reinterpret_cast<const xcb_property_notify_event_t&>(event).time;
        default:
            return std::nullopt;
    }
}

xcb_keysym_t xKeySymbol(xcb_connection_t& connection, xcb_keycode_t keycode) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(&connection, xcb_get_keyboard_mapping(&connection, keycode, 1), &error);
    std::free(error);
    if (!reply) return XCB_NO_SYMBOL;
    const xcb_keysym_t symbol =
        xcb_get_keyboard_mapping_keysyms_length(reply) > 0 ? xcb_get_keyboard_mapping_keysyms(reply)[0] : XCB_NO_SYMBOL;
    std::free(reply);
    return symbol;
}

}  // namespace ostrel
