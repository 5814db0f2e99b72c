#include "DesignSystem/HeldKeys.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ostrel {
namespace {

// A key whose press answers or closes: held, it would answer again on whatever its first press brought forward.
bool actsOnce(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        case Qt::Key_Space: {
            // In a text field Space is typing, which repeats.
            const QWidget* focused = QApplication::focusWidget();
            return !focused || !focused->testAttribute(Qt::WA_InputMethodEnabled);
        }
        default:
            return false;
    }
}

}  // namespace

HeldKeys& HeldKeys::shared() {
    static QPointer<HeldKeys> shared;
    if (!shared) shared = new HeldKeys(*QCoreApplication::instance());
    return *shared;
}

HeldKeys::HeldKeys(QObject& application) : QObject(&application) {
    application.installEventFilter(this);
}

bool HeldKeys::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!repeats(key) || !actsOnce(key)) return false;
    // Taken, so that Qt neither tries the shortcuts for a repeat's press (an override taken means a key for the
    // focused control) nor counts the press or release as unused; the press itself stops here as well.
    event->accept();
    return true;
}

bool HeldKeys::repeats(const QKeyEvent& event) {
    if (event.isAutoRepeat()) return true;
    // An event made up by a program has no time, or none the window system gave it, to pair.
    if (event.timestamp() == 0) return false;
    if (event.type() == QEvent::KeyRelease) {
        // Only a key the window system names is stamped by it. Qt makes up the override before a press of its own
        // making without that name, so presses are paired by the key alone.
        if (event.nativeScanCode() != 0) releasedAt_[event.key()] = event.timestamp();
        return false;
    }
    const auto released = releasedAt_.find(event.key());
    return released != releasedAt_.end() && released->second == event.timestamp();
}

}  // namespace ostrel
