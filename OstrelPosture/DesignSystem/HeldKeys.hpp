#pragma once
#include <QObject>
#include <map>

class QKeyEvent;

namespace ostrel {

// Tells the presses that a held key's autorepeat sends from the presses of the user, followed through the key
// events of every window of the application, and keeps a held Return, Enter, Space or Escape to one press.
//
// X11 sends a repeat as a release and a press of the same time, which Qt reports as a repeat only when it finds the
// press already queued beside the release; a press at the very time of the key's last release is a repeat here too,
// also in another window than the press before (the keyboard moved into a window that the first press opened).
//
// The keys that answer and close act once for each time they are pressed, on any control and in any window: their
// repeats' presses never reach a control, nor the shortcuts (a window's Escape), nor the repeats' releases that Qt
// reports as such. A repeat's release that Qt did not report is told only by the press that follows it; it reaches
// the control as a release, which clicks a button that the key's own press held down, once, and nothing else. Space
// in a text field types spaces as it repeats, and the keys that move (Tab, the arrows, the Page keys) repeat as ever.
class HeldKeys final : public QObject {
public:
    // Follows the key events of the whole application from its first use on; the application makes it at start-up.
    static HeldKeys& shared();

    // Whether `event`, a key's press (or the shortcut override that Qt sends before it) or release seen anywhere in
    // the application, comes of the autorepeat of a key held since an earlier press. Asked any number of times for
    // one event (Qt shows one event to the window, the widget and each parent the widget passes it on to), before or
    // after this follows it, so a watcher that keeps an event from the others asks first.
    bool repeats(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HeldKeys(QObject& application);

    // The time of each key's last release that Qt did not report as a repeat's, as the window system stamped it.
    std::map<int, quint64> releasedAt_;
};

}  // namespace ostrel
