#include "DesignSystem/AnswerGuard.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>
#include <chrono>
#include <xcb/xcb.h>

#include "DesignSystem/HeldKeys.hpp"
#include "DesignSystem/LoneModifiers.hpp"
#include "DesignSystem/Timer.hpp"
#include "DesignSystem/XServer.hpp"

namespace ostrel {
namespace {

// Whether `event` is the window manager's request to close `window` (WM_DELETE_WINDOW), which the user makes with
// the title bar's close button or the window manager's keys.
bool isCloseRequestFor(const xcb_generic_event_t& event, xcb_window_t window) {
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.window != window || message.format != 32) return false;
    xcb_connection_t* connection = xConnection();
    if (!connection) return false;
    static const xcb_atom_t protocols = xAtom(*connection, "WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = xAtom(*connection, "WM_DELETE_WINDOW");
    return message.type == protocols && message.data.data32[0] == deleteWindow;
}

// Whether `event` is a key the window system sends as pressed, other than a lone modifier.
bool isKeyTyped(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_KEY_PRESS) return false;
    xcb_connection_t* connection = xConnection();
    return connection &&
           !isLoneModifierSymbol(xKeySymbol(*connection, reinterpret_cast<const xcb_key_press_event_t&>(event).detail));
}

// The system's steady clock, its readings instants of no date of their own: a span between two of them is never
// negative, whatever is done to the wall clock meanwhile.
class SteadyClock final : public Clock {
public:
    Instant now() const override {
        return Instant(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()));
    }
};

}  // namespace

AnswerTiming& AnswerTiming::process() {
    static AnswerTiming timing;
    return timing;
}

TimerFactory& AnswerTiming::timerFactory() const {
    return timers ? *timers : QtTimerFactory::shared();
}

Instant AnswerTiming::now() const {
    static const SteadyClock steady;
    return clock ? clock->now() : steady.now();
}

AnswerGuard::AnswerGuard(QDialog& dialog, const AnswerTiming& timing)
    : QObject(&dialog),
      dialog_(dialog),
      timing_(timing),
      checks_(timing.timerFactory().makeTimer()),
      second_(timing.timerFactory().makeTimer()) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) buttons_.emplace_back(button);
    // Keys come to the dialog through the application, also those that Qt passes on from a window the dialog blocks;
    // and the application's quit passes there first.
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    HeldKeys::shared();
    guard();
    if (dialog.isVisible()) {
        checks_->start(AnswerTiming::checkIntervalS, true, [this] { check(); });
        check();
    }
}

AnswerGuard::~AnswerGuard() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool AnswerGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (open_ || eventType != "xcb_generic_event_t" || !dialog_.internalWinId()) return false;
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    // Qt drops the keys of a window the dialog blocks, which still holds the keyboard as the dialog takes it over.
    if (isKeyTyped(event)) {
        keyTyped();
        return false;
    }
    // Every close the application makes itself (an answer, its quit) reaches the dialog as the window system's own;
    // only the window manager's request, which comes before it, is the user's.
    return isCloseRequestFor(event, xcb_window_t(dialog_.internalWinId()));
}

bool AnswerGuard::belongsToDialog(const QObject& watched) const {
    if (&watched == dialog_.windowHandle()) return true;
    const auto* widget = qobject_cast<const QWidget*>(&watched);
    return widget && widget->window() == &dialog_;
}

bool AnswerGuard::eventFilter(QObject* watched, QEvent* event) {
    // The application's quit comes to the application itself before it closes the windows.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        if (dialog_.isVisible()) closedByQuit_ = true;
        return false;
    }
    // A key typed anywhere in the application while the dialog waits; Qt shows one key to each widget it passes it
    // on to, each of which starts the second over again at the same moment.
    if (event->type() == QEvent::KeyPress && !open_ && !isLoneModifier(static_cast<const QKeyEvent&>(*event)))
        keyTyped();
    if (!belongsToDialog(*watched)) return false;
    // The dialog's own window; each of its widgets is told of the activation too.
    const bool window = watched == &dialog_ || watched == dialog_.windowHandle();
    switch (event->type()) {
        case QEvent::Show:
            if (watched == &dialog_) checks_->start(AnswerTiming::checkIntervalS, true, [this] { check(); });
            [[fallthrough]];
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Expose:
            // Where the window system tells of the keyboard; asked at once rather than at the next check.
            if (window) check();
            return false;
        case QEvent::Hide:
            if (watched == &dialog_) {
                checks_->stop();
                second_->stop();
                guard();
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Once open, keys go on as in every window, where the held keys keep a held Return, Enter, Space or
            // Escape to one press and let Tab and the arrows repeat. Until then they are kept from the dialog, and
            // the held keys follow them here, as their own watch may come after this one.
            if (open_) return false;
            HeldKeys::shared().repeats(static_cast<const QKeyEvent&>(*event));
            return true;
        default:
            return false;
    }
}

void AnswerGuard::check() {
    if (!dialog_.isVisible() || !timing_.keyboard.holds(dialog_)) {
        second_->stop();
        if (open_) guard();
        return;
    }
    if (open_ || second_->isActive()) return;
    // The keyboard has arrived: it has to stay for the whole second, which a check that misses it starts over.
    second_->start(timing_.guardS, false, [this] {
        if (dialog_.isVisible() && timing_.keyboard.holds(dialog_)) {
            open();
        } else {
            check();
        }
    });
}

void AnswerGuard::keyTyped() {
    if (open_ || !dialog_.isVisible()) return;
    second_->stop();
    check();
}

void AnswerGuard::guard() {
    second_->stop();
    if (auto* button = qobject_cast<QAbstractButton*>(dialog_.focusWidget()); button && button->isEnabled())
        focused_ = button;
    open_ = false;
    for (const QPointer<QAbstractButton>& button : buttons_)
        if (button) button->setEnabled(false);
}

void AnswerGuard::open() {
    open_ = true;
    for (const QPointer<QAbstractButton>& button : buttons_)
        if (button) button->setEnabled(true);
    // The keyboard goes back where it was before the wait, at first on the default button.
    QAbstractButton* focus = focused_;
    if (!focus) {
        for (QPushButton* button : dialog_.findChildren<QPushButton*>())
            if (button->isDefault()) focus = button;
    }
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

}  // namespace ostrel
