#include "DesignSystem/WindowPresentation.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <vector>

#include "DesignSystem/HeldWithoutFocus.hpp"
#include "DesignSystem/XServer.hpp"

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

// Sets or clears one of the window's flags where it stands. A change through QWidget::setWindowFlags would hide a
// shown window and show it again; the window system takes the flags of the window as it is.
void setWindowFlagInPlace(QWidget& window, Qt::WindowType flag, bool on) {
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(flag, on);
    if (flags == window.windowFlags()) return;
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle()) handle->setFlags(flags);
}

// Lets the window it belongs to take the keyboard once it is on the screen, and then does `then`, if any; then goes.
class FocusOnceExposed final : public QObject {
public:
    FocusOnceExposed(QWidget& window, std::function<void()> then)
        : QObject(&window), window_(window), then_(std::move(then)) {
        window.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !window_.windowHandle()->isExposed()) return false;
        watched->removeEventFilter(this);
        setWindowFlagInPlace(window_, Qt::WindowDoesNotAcceptFocus, false);
        if (then_) then_();
        deleteLater();
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> then_;
    // Until it is on the screen, Qt's relays of the keyboard to it are turned down quietly.
    HeldWithoutFocus held_;
};

// Whether `window` is on the screen: shown and not minimised (a minimised window counts as shown to Qt).
bool onScreen(const QWidget& window) {
    return window.isVisible() && !window.isMinimized();
}

// Keeps the window it belongs to above the floating windows it was presented beside while one of them is on the
// screen, then lets it go back among the ordinary windows and goes. A floating window minimised lets it go as one
// hidden does: it would otherwise stay above every other program with nothing under it to be above. It is not held
// again when that window comes back; presented again, it is.
class AboveFloatingWindows final : public QObject {
public:
    // The window's child of this kind, if any; found by its name, as the class has no meta-object of its own.
    static AboveFloatingWindows* of(const QWidget& window) {
        return static_cast<AboveFloatingWindows*>(window.findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
    }

    AboveFloatingWindows(QWidget& window, const std::vector<QWidget*>& floating) : QObject(&window), window_(window) {
        setObjectName(name());
        for (QWidget* above : floating) {
            floating_.emplace_back(above);
            above->installEventFilter(this);
            connect(above, &QObject::destroyed, this, &AboveFloatingWindows::releaseOnceGone);
        }
        setWindowFlagInPlace(window_, Qt::WindowStaysOnTopHint, true);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::WindowStateChange) releaseOnceGone();
        return false;
    }

private:
    static QString name() { return QStringLiteral("ostrel-above-floating-windows"); }

    void releaseOnceGone() {
        for (const QPointer<QWidget>& above : floating_)
            if (above && onScreen(*above)) return;
        for (const QPointer<QWidget>& above : floating_)
            if (above) above->removeEventFilter(this);
        floating_.clear();
        setWindowFlagInPlace(window_, Qt::WindowStaysOnTopHint, false);
        deleteLater();
    }

    QWidget& window_;
    std::vector<QPointer<QWidget>> floating_;
};

// Presents the window it belongs to once the modal dialog it waited for has gone, then goes; nothing once the window
// has been closed meanwhile.
class PresentAfterDialog final : public QObject {
public:
    static PresentAfterDialog* of(const QWidget& window) {
        return static_cast<PresentAfterDialog*>(window.findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
    }

    PresentAfterDialog(QWidget& window, QWidget& dialog) : QObject(&window), window_(window), dialog_(&dialog) {
        setObjectName(name());
        window.installEventFilter(this);
        dialog.installEventFilter(this);
        connect(&dialog, &QObject::destroyed, this, &PresentAfterDialog::presentOnce);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Close) deleteLater();
        if (watched == dialog_ && event->type() == QEvent::Hide) presentOnce();
        return false;
    }

private:
    static QString name() { return QStringLiteral("ostrel-present-after-dialog"); }

    void presentOnce() {
        if (dialog_) {
            dialog_->removeEventFilter(this);
            disconnect(dialog_, nullptr, this, nullptr);
        }
        dialog_.clear();
        // Once Qt has let the dialog go, so that the window is not counted beside it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setObjectName(QString());  // a dialog open again makes the window wait anew
                deleteLater();
                presentWindow(window_);
            },
            Qt::QueuedConnection);
    }

    QWidget& window_;
    QPointer<QWidget> dialog_;
};

// The application's windows other than `window` that float above ordinary windows and take the keyboard, as on the
// screen now; windows held above them only for a while do not count, nor do modal dialogs, which keep the
// application's other windows waiting rather than float beside them.
std::vector<QWidget*> floatingWindowsBeside(const QWidget& window) {
    std::vector<QWidget*> floating;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        const Qt::WindowFlags flags = other->windowFlags();
        const bool titled = other->windowType() == Qt::Window || other->windowType() == Qt::Dialog;
        if (other != &window && onScreen(*other) && titled && !other->isModal() &&
            flags.testFlag(Qt::WindowStaysOnTopHint) && !flags.testFlag(Qt::WindowDoesNotAcceptFocus) &&
            !AboveFloatingWindows::of(*other))
            floating.push_back(other);
    }
    return floating;
}

// Keeps `window` above the floating windows shown now while they are up; nothing for a window that floats itself.
void keepAboveFloatingWindows(QWidget& window) {
    AboveFloatingWindows* held = AboveFloatingWindows::of(window);
    if (!held && window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
    const std::vector<QWidget*> floating = floatingWindowsBeside(window);
    if (floating.empty()) return;
    // Held again: over the floating windows of this moment.
    delete held;
    new AboveFloatingWindows(window, floating);
}

// Shows `window` where the window system puts it without giving it the keyboard.
void showWithoutActivating(QWidget& window) {
    const bool showedQuietly = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, showedQuietly);
}

// Shows `window` in front without taking the keyboard; once it is on the screen, it accepts the keyboard again and
// does `then`, if any. Qt's X11 platform asks the window manager to activate a modal dialog as it maps it; a window
// that takes no focus while it is mapped is not given it.
void showTakingNoFocusUntilExposed(QWidget& window, std::function<void()> then) {
    if (!window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        window.winId();  // made now, so its window system events can be watched
        new FocusOnceExposed(window, std::move(then));
    }
    showWithoutActivating(window);
    window.raise();
}

}  // namespace

void presentWindow(QWidget& window) {
    // While a dialog holds the application until it is answered, a window asked for would open under it or, held
    // above floating windows, above every other program, taking no clicks: the dialog comes forward instead, and
    // the window shows once the dialog has gone.
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != &window) {
        bringModalDialogForward();
        if (!PresentAfterDialog::of(window)) new PresentAfterDialog(window, *dialog);
        return;
    }
    keepAboveFloatingWindows(window);
    window.show();
    window.raise();
    window.activateWindow();
}

void showWithoutTakingTheKeyboard(QWidget& window) {
    showTakingNoFocusUntilExposed(window, {});
}

void showArrivedQuestion(QWidget& question, KeyboardHandOver* handOver, const KeyboardHolder& keyboard) {
    // On X11 Qt counts a window of the application active for a moment after the keyboard has gone to another
    // program, and the window manager may give the keyboard handed over back to one as the answered question closes,
    // or the user go to another program after the answer: the window system has the last word.
    if ((!handOver && !QApplication::activeWindow()) || keyboard.withAnotherProgram() ||
        (handOver && handOver->anotherProgramHeldIt())) {
        delete handOver;
        showWithoutTakingTheKeyboard(question);
        return;
    }
    if (handOver) {
        handOver->keepOnlyIfUnheld(question);
        // Qt would ask for the keyboard as of the latest time it has heard of, which may come after the user's
        // click into another program: on X11 the question asks as of the hand-over's time.
        if (xConnection()) {
            // Once on the screen it looks again: the user may have gone to another program meanwhile, and then the
            // question waits as one that arrived by itself, a click on it giving it the keyboard.
            showTakingNoFocusUntilExposed(question, [&question, handOver = QPointer(handOver)] {
                // The keyboard reached it already (the window manager may give it on the way), or the span is over.
                if (!handOver || !handOver->awaited()) return;
                if (handOver->anotherProgramHeldIt()) {
                    delete handOver.data();
                } else {
                    askForTheKeyboard(question, handOver->requestTime());
                }
            });
            return;
        }
    }
    question.show();
    question.raise();
    question.activateWindow();
}

bool bringModalDialogForward() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return false;
    // One that arrived without the keyboard may not be on the screen yet.
    setWindowFlagInPlace(*dialog, Qt::WindowDoesNotAcceptFocus, false);
    dialog->raise();
    dialog->activateWindow();
    return true;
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
    {
        CloseRefusal refusal;
        popup->installEventFilter(&refusal);
        showWithoutActivating(window);
        window.raise();
        if (popup) popup->removeEventFilter(&refusal);
    }
    if (!popup) {
        window.activateWindow();
        return;
    }
    popup->raise();
    new ActivationAfterPopup(window, *popup);
}

}  // namespace ostrel
