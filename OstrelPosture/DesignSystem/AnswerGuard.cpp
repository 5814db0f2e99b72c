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

AnswerGuard::AnswerGuard(QDialog& dialog, double guardS, TimerFactory& timers)
    : QObject(&dialog), dialog_(dialog), guardS_(guardS), timer_(timers.makeTimer()) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) buttons_.emplace_back(button);
    // Keys come to the dialog through the application, also those that Qt passes on from a window the dialog blocks.
    QCoreApplication::instance()->installEventFilter(this);
    HeldKeys::shared();
    guard();
    arm();
}

AnswerGuard::~AnswerGuard() = default;

bool AnswerGuard::belongsToDialog(const QObject& watched) const {
    if (&watched == dialog_.windowHandle()) return true;
    const auto* widget = qobject_cast<const QWidget*>(&watched);
    return widget && widget->window() == &dialog_;
}

bool AnswerGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!belongsToDialog(*watched)) return false;
    // The dialog's own window; each of its widgets is told of the activation too.
    const bool window = watched == &dialog_ || watched == dialog_.windowHandle();
    switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::Expose:
            if (window) arm();
            return false;
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            if (window) guard();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Asked first, so the held keys follow also the keys kept from the dialog here.
            return HeldKeys::shared().repeats(static_cast<const QKeyEvent&>(*event)) || !open_;
        case QEvent::Close:
            // The window manager's close is an answer too; the application's own closing is not held back.
            if (window && !open_ && event->spontaneous()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void AnswerGuard::arm() {
    if (open_ || timer_->isActive() || !dialog_.isVisible() || !dialog_.isActiveWindow()) return;
    timer_->start(guardS_, false, [this] {
        // Qt may count the dialog active while the window system keeps the keyboard at a window it blocks: the
        // wait goes on until the keyboard is really here.
        if (holdsTheKeyboard(dialog_)) {
            open();
        } else {
            timer_->stop();
            arm();
        }
    });
}

void AnswerGuard::guard() {
    timer_->stop();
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
