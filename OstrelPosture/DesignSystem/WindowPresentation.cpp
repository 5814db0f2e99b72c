#include "DesignSystem/WindowPresentation.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace ostrel {
namespace {

// Qt closes the open popups whenever a window other than a popup, tool window or tooltip is shown; this turns down
// that close while it is in place.
class CloseRefusal final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        return true;
    }
};

// Activates the window it belongs to once the popup it watches has hidden, if the window is still shown, then goes.
// Activating while the popup is open would move the desktop's focus without Qt taking note (a popup holds the
// keyboard), and the window would be left without the keyboard after the popup closed.
class ActivationAfterPopup final : public QObject {
public:
    ActivationAfterPopup(QWidget& window, QWidget& popup) : QObject(&window), window_(window) {
        popup.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide) return false;
        watched->removeEventFilter(this);
        // Qt leaves popup mode only after the popup's hide has been handled; an activation before that is ignored.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (window_.isVisible()) window_.activateWindow();
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

void presentWindow(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

void closeOnEscape(QWidget& window) {
    new QShortcut(QKeySequence(Qt::Key_Escape), &window, &window, &QWidget::close);
}

void presentWindowBesideOpenPopup(QWidget& window) {
    const QPointer<QWidget> popup = QApplication::activePopupWidget();
    if (!popup) {
        presentWindow(window);
        return;
    }
    const bool showedQuietly = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    {
        CloseRefusal refusal;
        popup->installEventFilter(&refusal);
        window.show();
        window.raise();
        if (popup) popup->removeEventFilter(&refusal);
    }
    window.setAttribute(Qt::WA_ShowWithoutActivating, showedQuietly);
    if (!popup) {
        window.activateWindow();
        return;
    }
    popup->raise();
    new ActivationAfterPopup(window, *popup);
}

}  // namespace ostrel
