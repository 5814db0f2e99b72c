#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QAbstractButton;
class QDialog;

namespace ostrel {

class Timer;
class TimerFactory;

// Holds a question's answer back until the user has had it in front of them: the dialog's buttons are unavailable,
// and every key meant for it does nothing, until it has been on the screen with the keyboard for `guardS` seconds,
// and again each time it gets the keyboard back. A key pressed before then and still held answers nothing either,
// nor does the window manager's close. For a question that arrives by itself, so that a key or click aimed at the
// window it came in front of does not answer it, whichever way the key reaches it: its own focus, the window
// manager's, or Qt's passing on of keys from the windows it blocks. The guard belongs to the dialog.
class AnswerGuard final : public QObject {
public:
    // About a second, as browsers hold their permission prompts.
    static constexpr double defaultGuardS = 1.0;

    AnswerGuard(QDialog& dialog, double guardS, TimerFactory& timers);
    ~AnswerGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts the wait once the dialog is on the screen with the keyboard.
    void arm();
    // The keyboard has gone: the buttons wait again.
    void guard();
    // The wait is over.
    void open();
    bool belongsToDialog(const QObject& watched) const;

    QDialog& dialog_;
    double guardS_;
    std::unique_ptr<Timer> timer_;
    bool open_ = false;
    // The buttons it keeps unavailable, and the one that had the focus before they waited.
    std::vector<QPointer<QAbstractButton>> buttons_;
    QPointer<QAbstractButton> focused_;
};

}  // namespace ostrel
