#pragma once
// A key held down on the X desktop with the X server's own autorepeat, as a user holds it: the server sends its
// repeats, which Qt reports as repeats only in part.
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

#include "ManagedWindows.hpp"
#include "XInput.hpp"

namespace ostrel::test {

// Holds the key named `name` (xdotool's name) down from its making until let go, at the latest when it goes. Counts
// the presses of `key` that reach each of the application's windows, its repeats included, and runs `beforeEach`
// before the application has seen each of them: made after the application's own watchers, it sees the keys first.
class HeldKey final : public QObject {
public:
    HeldKey(const QString& name, Qt::Key key, std::function<void()> beforeEach = [] {})
        : name_(name), key_(key), beforeEach_(std::move(beforeEach)) {
        // The server repeats a held key as desktops have it set.
        const uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
        xcb_change_keyboard_control(xConnection(), XCB_KB_AUTO_REPEAT_MODE, &on);
        QCoreApplication::instance()->installEventFilter(this);
        xdotool({QStringLiteral("keydown"), name_});
    }
    ~HeldKey() override { letGo(); }

    // Lets the key go, and returns once the application has had its last events.
    void letGo() {
        if (!down_) return;
        down_ = false;
        xdotool({QStringLiteral("keyup"), name_});
        QGuiApplication::sync();
    }

    // The presses of the key that reached the window of `window` so far.
    int pressesIn(const QWidget& window) const {
        const auto found = presses_.find(window.windowHandle());
        return found == presses_.end() ? 0 : found->second;
    }

    // Turns the event loop as the application does, each event handled as it comes, until `count` presses of the
    // key have reached `window`; false when they do not come. A test that waited in steps would leave the server's
    // events queued, and Qt, finding each repeat's press queued beside its release, would report every repeat as one.
    bool awaitPresses(const QWidget& window, int count) {
        QEventLoop loop;
        QTimer::singleShot(patienceMs, &loop, &QEventLoop::quit);
        const QPointer<const QWidget> watched = &window;
        pressed_ = [&] {
            if (!watched || pressesIn(*watched) >= count) loop.quit();
        };
        if (pressesIn(window) < count) loop.exec();
        pressed_ = nullptr;
        return watched && pressesIn(*watched) >= count;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        // Each event once: as it reaches its window, before Qt passes it on to the window's controls.
        if (!keyEvent || !watched->isWindowType() || static_cast<const QKeyEvent&>(*event).key() != key_) return false;
        beforeEach_();
        if (event->type() == QEvent::KeyPress) {
            ++presses_[watched];
            if (pressed_) pressed_();
        }
        return false;
    }

private:
    QString name_;
    Qt::Key key_;
    std::function<void()> beforeEach_;
    std::map<QObject*, int> presses_;
    std::function<void()> pressed_;
    bool down_ = true;
};

}  // namespace ostrel::test
