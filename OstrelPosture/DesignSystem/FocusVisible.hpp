#pragma once
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace ostrel {

// How the user works the interface, one notion for the whole application, as desktop toolkits and browsers decide
// where focus is drawn: any key but a lone modifier switches keyboard use on (Tab, the arrows, Space, Return,
// typing), a mouse press anywhere in the application switches it off. While it is on, the control that holds the
// focus shows its ring, however the focus got there (a key, the window coming to the front, the program, Qt passing
// the focus on from a control that hid itself); while it is off, no ring shows. It starts off: a window that opens
// shows no ring until the keyboard is used.
//
// The Tab that switches it on shows first where the focus is, when the user did not put it there: a window that
// opened with the focus on its first control, or a page that gave the focus to its first control, shows the ring on
// that control rather than skipping it. A control the user pointed at (a click that gave it the focus, or a click
// on the control that already held it, also in a window the click brought to the front) is left at once by that
// Tab. Other keys act as they always do, and the ring shows where they leave the focus.
//
// A focused button takes Return and Enter as it takes Space, whether it draws a ring or not.
class FocusVisible final : public QObject {
    Q_OBJECT
public:
    // The application's one instance, made on first use; it watches every event of the application and lives as
    // long as the application.
    static FocusVisible& instance();

    bool on() const { return on_; }

signals:
    void changed(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusVisible(QObject& application);
    bool keyPressed(const QKeyEvent& key);
    void pressed(QObject& watched);
    // Whether a Tab now only shows the focus where it is, rather than moving it.
    bool revealsFocus() const;
    void set(bool on);

    bool on_ = false;
    // The control that holds the focus, when the user put it there with the mouse.
    QPointer<QWidget> pointed_;
};

}  // namespace ostrel
