#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

namespace ostrel {

// How the user works the interface, one notion for the whole application, as desktop toolkits and browsers decide
// where focus is drawn: Tab or Backtab switches keyboard use on, a mouse press anywhere in the application switches
// it off. While it is on, the control that holds the focus shows its ring, however the focus got there (Tab, the
// window coming to the front, the program, Qt passing the focus on from a control that hid itself); while it is
// off, no ring shows. It starts off: a window that opens shows no ring until the keyboard is used.
//
// The Tab that switches it on shows first where the focus is, when the user did not put it there: a window that
// opened with the focus on its first control, or a page that gave the focus to its first control, shows the ring on
// that control rather than skipping it. A focus the user placed with the mouse moves on with that Tab at once.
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
    // Whether a Tab now only shows the focus where it is, rather than moving it.
    bool revealsFocus() const;
    void set(bool on);

    bool on_ = false;
    // The control that last got the focus, if a mouse press gave it.
    QPointer<QWidget> pointed_;
};

}  // namespace ostrel
