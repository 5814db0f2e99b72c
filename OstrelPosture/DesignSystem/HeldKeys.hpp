#pragma once
#include <QObject>
#include <map>
#include <optional>

class QKeyEvent;

namespace ostrel {

// Tells the presses that a held key's autorepeat sends from the presses of the user, followed through the key
// events of every window of the application. X11 sends a repeat as a release and a press of the same time, which
// Qt reports as a repeat only when it finds the press already queued beside the release; a press at the very time
// of the key's last release is a repeat here too, also in another window than the press before (the keyboard moved
// into a window that the first press opened).
class HeldKeys final : public QObject {
public:
    // Follows the key events of the whole application from its first use on.
    static HeldKeys& shared();

    // Whether `event`, a key's press or release seen anywhere in the application, comes of the autorepeat of a key
    // held since an earlier press. Asked any number of times for one event (Qt shows one event to the window, the
    // widget and each parent the widget passes it on to), before or after this follows it, so a watcher that keeps
    // an event from the others asks first.
    bool repeats(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HeldKeys(QObject& application);

    // One key event as it passes, told apart from the next: a press or release of a key at `time`.
    struct Seen {
        int type = 0;
        int key = 0;
        unsigned modifiers = 0;
        quint32 scanCode = 0;
        quint64 time = 0;
        bool autoRepeat = false;
        bool operator==(const Seen&) const = default;
    };

    // The time of each key's last release that Qt did not report as a repeat's, as the window system stamped it.
    std::map<quint32, quint64> releasedAt_;
    std::optional<Seen> last_;
    bool lastRepeats_ = false;
};

}  // namespace ostrel
