#include "DesignSystem/FocusVisible.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/HeldKeys.hpp"
#include "DesignSystem/LoneModifiers.hpp"

namespace ostrel {
namespace {

bool isTab(const QKeyEvent& key) {
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

// Return or Enter on the button that holds the focus, which it takes as Space.
QAbstractButton* buttonTakingReturn(QObject& receiver, const QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(&receiver);
    return button && button->hasFocus() ? button : nullptr;
}

// Gives `button` Space in the place of `key`, pressed or released as `key` is: the button is down while the key is
// held and acts when it is let go. A repeat of a held Return is a repeat of Space, whether Qt reported it or the held
// keys told it, so it acts no more than a held Space. It bears the time of the key it stands for.
void pressSpace(QAbstractButton& button, const QKeyEvent& key) {
    QKeyEvent space(key.type(), Qt::Key_Space, key.modifiers(), QStringLiteral(" "), HeldKeys::shared().repeats(key));
    space.setTimestamp(key.timestamp());
    QCoreApplication::sendEvent(&button, &space);
}

}  // namespace

FocusVisible& FocusVisible::instance() {
    static QPointer<FocusVisible> shared;
    if (!shared) shared = new FocusVisible(*QCoreApplication::instance());
    return *shared;
}

FocusVisible::FocusVisible(QObject& application) : QObject(&application) {
    application.installEventFilter(this);
}

bool FocusVisible::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (keyPressed(static_cast<const QKeyEvent&>(*event))) return true;
            [[fallthrough]];
        case QEvent::KeyRelease: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            QAbstractButton* button = buttonTakingReturn(*watched, key);
            if (button) pressSpace(*button, key);
            return button != nullptr;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            set(false);
            pressed(*watched);
            break;
        case QEvent::FocusIn: {
            // A window coming back to the front gives the focus back to the control that had it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (watched->isWidgetType() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                pointed_ = reason == Qt::MouseFocusReason ? static_cast<QWidget*>(watched) : nullptr;
            break;
        }
        default:
            break;
    }
    return false;
}

// Switches keyboard use on for any key but a lone modifier; true when the key only showed where the focus is.
bool FocusVisible::keyPressed(const QKeyEvent& key) {
    if (isLoneModifier(key)) return false;
    const bool reveals = isTab(key) && revealsFocus();
    set(true);
    return reveals;
}

// A press on the control that holds the focus, or on a part of it, points at that control as a press that gives
// the focus does. The focus is that of the press's own window: a press in a window that is not active gives its
// control the window's focus at once, and the application's focus follows only as the window comes to the front, by
// a focus event that does not tell the press apart from any other return to the window.
void FocusVisible::pressed(QObject& watched) {
    if (!watched.isWidgetType()) return;
    auto& widget = static_cast<QWidget&>(watched);
    QWidget* focused = widget.window()->focusWidget();
    if (focused && (focused == &widget || focused->isAncestorOf(&widget))) pointed_ = focused;
}

bool FocusVisible::revealsFocus() const {
    if (on_) return false;
    const QWidget* focused = QApplication::focusWidget();
    return focused && focused != pointed_ && FocusRing::of(*focused);
}

void FocusVisible::set(bool on) {
    if (on == on_) return;
    on_ = on;
    emit changed(on_);
}

}  // namespace ostrel
