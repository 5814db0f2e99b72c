#include "DesignSystem/FocusVisible.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "DesignSystem/FocusRing.hpp"

namespace ostrel {
namespace {

bool isTab(const QEvent& event) {
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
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
        case QEvent::KeyPress: {
            if (!isTab(*event)) break;
            const bool reveals = revealsFocus();
            set(true);
            return reveals;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            set(false);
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
