#include "DesignSystem/HeldKeys.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace ostrel {

HeldKeys& HeldKeys::shared() {
    static QPointer<HeldKeys> shared;
    if (!shared) shared = new HeldKeys(*QCoreApplication::instance());
    return *shared;
}

HeldKeys::HeldKeys(QObject& application) : QObject(&application) {
    application.installEventFilter(this);
}

bool HeldKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        repeats(static_cast<const QKeyEvent&>(*event));
    return false;
}

bool HeldKeys::repeats(const QKeyEvent& event) {
    const Seen seen{event.type(),           event.key(),       event.modifiers().toInt(),
                    event.nativeScanCode(), event.timestamp(), event.isAutoRepeat()};
    if (last_ == seen) return lastRepeats_;
    last_ = seen;
    lastRepeats_ = seen.autoRepeat;
    // A key the window system does not name, in an event made up by a program, has no time to pair.
    if (seen.autoRepeat || seen.scanCode == 0 || seen.time == 0) return lastRepeats_;
    if (seen.type == QEvent::KeyRelease) {
        releasedAt_[seen.scanCode] = seen.time;
    } else {
        const auto released = releasedAt_.find(seen.scanCode);
        lastRepeats_ = released != releasedAt_.end() && released->second == seen.time;
    }
    return lastRepeats_;
}

}  // namespace ostrel
