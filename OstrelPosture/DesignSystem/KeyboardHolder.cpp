#include "DesignSystem/KeyboardHolder.hpp"

#include <QEvent>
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

// The window of another program that holds the keyboard where the input focus is on `focus`, or in it; none where
// that is the application's or nobody's.
std::optional<std::uint32_t> anotherProgramsWindowAt(xcb_connection_t& connection, xcb_window_t focus) {
    if (focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return std::nullopt;
    // Every window the application makes, Qt's own included, is made on its one connection.
    if (xMadeHere(connection, focus)) return std::nullopt;
    const std::optional<XTreePlace> place = xTreePlace(connection, focus);
    // Gone as it was asked: whose it was is not known, and the keyboard is not taken on a guess.
    if (!place) return focus;
    if (place->parent == XCB_WINDOW_NONE) return std::nullopt;  // a root window
    // A window the window manager made is a frame of the client window it holds, another program's or the
    // application's, or else one it keeps for itself, where it parks the keyboard when no window has it (some hold
    // windows of their own).
    const xcb_window_t windowManagers = xWindowManagersWindow(connection, place->root);
    if (windowManagers != XCB_WINDOW_NONE && xMadeBySameClient(connection, focus, windowManagers)) {
        const std::optional<std::vector<xcb_window_t>> framed = xOtherClientsWindowsIn(connection, focus);
        if (!framed) return focus;
        const auto other = std::find_if(framed->begin(), framed->end(),
                                        [&connection](xcb_window_t window) { return !xMadeHere(connection, window); });
        return other != framed->end() ? std::optional<std::uint32_t>(*other) : std::nullopt;
    }
    return framesAWindowOfTheApplication(connection, focus) ? std::nullopt : std::optional<std::uint32_t>(focus);
}

}  // namespace

bool holdsTheKeyboard(const QWidget& window) {
    if (!window.isActiveWindow() || !window.windowHandle() || !window.windowHandle()->isExposed()) return false;
    xcb_connection_t* connection = xConnection();
    return !connection || xKeyboardFocus(*connection) == xcb_window_t(window.winId());
}

std::optional<std::uint32_t> anotherProgramsWindowWithTheKeyboard() {
    xcb_connection_t* connection = xConnection();
    return connection ? anotherProgramsWindowAt(*connection, xKeyboardFocus(*connection)) : std::nullopt;
}

void askForTheKeyboard(QWidget& window, std::uint32_t serverTime) {
    xcb_connection_t* connection = xConnection();
    const std::optional<XTreePlace> place =
        connection ? xTreePlace(*connection, xcb_window_t(window.winId())) : std::nullopt;
    if (!place || xWindowManagersWindow(*connection, place->root) == XCB_WINDOW_NONE) {
        window.activateWindow();
        return;
    }
    const QWindow* focus = QGuiApplication::focusWindow();
    xRequestActivation(*connection, place->root, xcb_window_t(window.winId()), false, serverTime,
                       focus ? xcb_window_t(focus->winId()) : xcb_window_t(XCB_WINDOW_NONE));
}

void giveTheKeyboardBack(const QWidget& window, std::uint32_t holder) {
    xcb_connection_t* connection = xConnection();
    const std::optional<XTreePlace> place = connection ? xTreePlace(*connection, holder) : std::nullopt;
    if (!place) return;
    // As a taskbar asks, with no time of its own: a window manager takes it as the user's act of now.
    if (xWindowManagersWindow(*connection, place->root) != XCB_WINDOW_NONE) {
        xRequestActivation(*connection, place->root, holder, true, XCB_CURRENT_TIME, xcb_window_t(window.winId()));
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, holder, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

bool KeyboardHolder::holds(const QWidget& window) const {
    return holdsKeyboard ? holdsKeyboard(window) : holdsTheKeyboard(window);
}

std::optional<std::uint32_t> KeyboardHolder::anotherProgramsWindow() const {
    if (!anotherProgramHoldsKeyboard) return anotherProgramsWindowWithTheKeyboard();
    return anotherProgramHoldsKeyboard() ? std::optional<std::uint32_t>(0) : std::nullopt;
}

void KeyboardHolder::giveBack(const QWidget& window, std::uint32_t holder) const {
    if (giveKeyboardBack) {
        giveKeyboardBack(window, holder);
    } else {
        giveTheKeyboardBack(window, holder);
    }
}

KeyboardHandOver::KeyboardHandOver(std::uint32_t keyServerTime, KeyboardHolder keyboard, std::function<bool()> lasts)
    : QObject(QCoreApplication::instance()),
      requestTime_(keyServerTime),
      keyboard_(std::move(keyboard)),
      lasts_(std::move(lasts)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (xcb_connection_t* connection = xConnection()) {
        for (const xcb_window_t window : xTopLevelWindows(*connection))
            if (!xMadeHere(*connection, window)) watched_.push_back(window);
        xWatchFocus(*connection, watched_, true);
    }
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &KeyboardHandOver::look);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &KeyboardHandOver::look);
}

KeyboardHandOver::~KeyboardHandOver() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    if (xcb_connection_t* connection = xConnection()) xWatchFocus(*connection, watched_, false);
}

bool KeyboardHandOver::anotherProgramHeldIt() {
    look();
    return holder_.has_value();
}

void KeyboardHandOver::keepOnlyIfUnheld(QWidget& question) {
    setParent(&question);
    question_ = &question;
    question.installEventFilter(this);
}

bool KeyboardHandOver::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    // Past its span nothing comes by the hand-over any more.
    if (!lasts_()) {
        deleteLater();
        return false;
    }
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    // The server's time runs on 32 bits and may wrap.
    if (const std::optional<xcb_timestamp_t> time = xEventTime(event);
        time && !holder_ && std::int32_t(*time - requestTime_) > 0)
        requestTime_ = *time;
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_FOCUS_IN) {
        // Into another program's window, or a frame, or a window the window manager keeps: whose it is tells.
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        if (std::find(watched_.begin(), watched_.end(), focus.event) != watched_.end()) {
            seen(anotherProgramsWindowAt(*xConnection(), focus.event));
            return false;
        }
        if (question_ && focus.event == question_->internalWinId()) {
            reached_ = true;
            arrived();
            return false;
        }
    }
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
        look();
    } else if (type == XCB_PROPERTY_NOTIFY) {
        static const xcb_atom_t activeWindow = xAtom(*xConnection(), "_NET_ACTIVE_WINDOW");
        if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == activeWindow) look();
    }
    return false;
}

bool KeyboardHandOver::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::WindowActivate) arrived();
    return false;
}

void KeyboardHandOver::arrived() {
    if (!question_ || !keyboard_.holds(*question_)) return;
    QWidget& question = *question_;
    question.removeEventFilter(this);
    question_.clear();
    deleteLater();
    if (lasts_() && anotherProgramHeldIt()) keyboard_.giveBack(question, *holder_);
}

void KeyboardHandOver::look() {
    seen(keyboard_.anotherProgramsWindow());
}

void KeyboardHandOver::seen(std::optional<std::uint32_t> holder) {
    if (holder) holder_ = holder;
}

}  // namespace ostrel
