#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "DesignSystem/KeyboardHolder.hpp"
#include "Foundation/Clock.hpp"

class QAbstractButton;
class QDialog;
class QWidget;

namespace ostrel {

class Timer;
class TimerFactory;

// How long a guarded question waits, the timers and the clock that count it, and who tells whether the question holds
// the keyboard and whether another program does.
// The application's questions share one; a test gives a question its own, on a clock it moves itself. A question
// refers to its timing, which outlives it.
struct AnswerTiming {
    // About a second, as browsers hold their permission prompts.
    static constexpr double defaultGuardS = 1.0;
    // How often the keyboard's holder is asked between the window system's own reports.
    static constexpr double checkIntervalS = 0.1;

    double guardS = defaultGuardS;
    TimerFactory* timers = nullptr;  // none: Qt's
    // The clock the spans between the questions are counted on, which goes on as the timers do; none: the system's
    // steady clock, which a wall clock set back or forward does not move.
    const Clock* clock = nullptr;
    // Whether the question holds the keyboard, and whether another program's window does.
    KeyboardHolder keyboard = {};

    TimerFactory& timerFactory() const;
    Instant now() const;

    // The application's questions' timing; the application may lengthen the guard at start-up.
    static AnswerTiming& process();
};

// Holds a question's answer back until the user has had it in front of them: the dialog's buttons are unavailable,
// and every key meant for it does nothing, until it has held the keyboard for `guardS` seconds without a break and
// without a key typed, counted from the keyboard's arrival by whatever route (a click, the window manager, a window
// asked for), again each time the keyboard comes back, and again from each key the application is sent meanwhile:
// in the dialog, or in a window of the application the dialog blocks or is taking the keyboard from (on X11, where
// the window system's keys reach the application before Qt drops those of a blocked window). A user typing into the
// application as the question arrives answers it only after a pause in front of it. Any key but a lone modifier
// counts, as for the focus ring's keyboard use; a held key's repeats count too. A key pressed before the dialog
// opens and still held answers nothing either, nor does the window manager's close (on X11, where the window
// manager's request can be told from the application's own close).
// For a question that arrives by itself, or whose answer deletes or sends the user's data,
// so that a key or click aimed at another window does not answer it, whichever way the key reaches it: its own
// focus, the window manager's, or Qt's passing on of keys from the windows it blocks. Once open, keys reach the
// dialog as they reach every window: a held Return, Enter, Space or Escape acts once, a held Tab or arrow moves on
// at each repeat. The application's own closing is never held back, its quit included: the question closes as the
// application quits, and tells so. The guard belongs to the dialog.
class AnswerGuard final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit AnswerGuard(QDialog& dialog, const AnswerTiming& timing = AnswerTiming::process());
    ~AnswerGuard() override;

    // Whether the dialog answers keys and clicks now.
    bool isOpen() const { return open_; }
    // Whether the application's quit came while the dialog was up: its closing since then is no answer of the user.
    bool closedByQuit() const { return closedByQuit_; }

    // Turns down the window manager's request to close the dialog while it waits; a key the window system sends to
    // any window of the application while it waits starts its second over.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks where the keyboard is: the second starts as it arrives and over again as it leaves.
    void check();
    // A key was typed while the dialog waits: its second starts over.
    void keyTyped();
    // The keyboard has gone: the buttons wait again.
    void guard();
    // The keyboard has been here for the whole second.
    void open();
    bool belongsToDialog(const QObject& watched) const;

    QDialog& dialog_;
    const AnswerTiming& timing_;
    // Asks the holder while the dialog is up; counts the second from the keyboard's arrival.
    std::unique_ptr<Timer> checks_;
    std::unique_ptr<Timer> second_;
    bool open_ = false;
    bool closedByQuit_ = false;
    // The buttons it keeps unavailable, and the one that had the focus before they waited.
    std::vector<QPointer<QAbstractButton>> buttons_;
    QPointer<QAbstractButton> focused_;
};

}  // namespace ostrel
