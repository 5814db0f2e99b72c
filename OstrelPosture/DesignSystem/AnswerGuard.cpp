#include "DesignSystem/AnswerGuard.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include "DesignSystem/HeldKeys.hpp"
#include "DesignSystem/Timer.hpp"
#include "DesignSystem/WindowPresentation.hpp"

namespace ostrel {

AnswerTiming& AnswerTiming::process() {
    static AnswerTiming timing;
    return timing;
}

TimerFactory& AnswerTiming::timerFactory() const {
    return timers ? *timers : QtTimerFactory::shared();
}

bool AnswerTiming::holds(const QWidget& question) const {
    return holdsKeyboard ? holdsKeyboard(question) : holdsTheKeyboard(question);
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
    HeldKeys::shared();
    guard();
    if (dialog.isVisible()) {
        checks_->start(AnswerTiming::checkIntervalS, true, [this] { check(); });
        check();
    }
}

AnswerGuard::~AnswerGuard() = default;

bool AnswerGuard::belongsToDialog(const QObject& watched) const {
    if (&watched == dialog_.windowHandle()) return true;
    const auto* widget = qobject_cast<const QWidget*>(&watched);
    return widget && widget->window() == &dialog_;
}

bool AnswerGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        // Qt closes every window before it quits, and refuses to quit while one stays: the dialog goes. Until the
        // next turn of the event loop, in case something else held the quit back.
        quitting_ = true;
        QMetaObject::invokeMethod(this, [this] { quitting_ = false; }, Qt::QueuedConnection);
        return false;
    }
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
            // Asked first, so the held keys follow also the keys kept from the dialog here.
            return HeldKeys::shared().repeats(static_cast<const QKeyEvent&>(*event)) || !open_;
        case QEvent::Close:
            // The window manager's close is an answer too; the application's own closing is not held back. On this
            // Qt every close of a window reaches it as the window system's, so a quit is told by its event.
            if (window && !open_ && event->spontaneous() && !quitting_) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void AnswerGuard::check() {
    if (!dialog_.isVisible() || !timing_.holds(dialog_)) {
        second_->stop();
        if (open_) guard();
        return;
    }
    if (open_ || second_->isActive()) return;
    // The keyboard has arrived: it has to stay for the whole second, which a check that misses it starts over.
    second_->start(timing_.guardS, false, [this] {
        if (dialog_.isVisible() && timing_.holds(dialog_)) {
            open();
        } else {
            check();
        }
    });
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
