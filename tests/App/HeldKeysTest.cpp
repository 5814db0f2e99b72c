// Keys held down in the application's windows, their events as X11 and Qt report a held key: Return, Enter, Space
// and Escape act once for each time they are pressed, on any control and in any window; the keys that move repeat.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "DesignSystem/AnswerGuard.hpp"
#include "DesignSystem/FocusVisible.hpp"
#include "DesignSystem/HeldKeys.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Grab.hpp"
#include "ScopedOverrides.hpp"
#include "WindowRigs.hpp"

namespace ostrel::test {
namespace {

// A key as the X server names it.
struct Key {
    Qt::Key key;
    quint32 scanCode;
    quint32 keysym;
    QString text;
};
const Key returnKey{Qt::Key_Return, 36, 0xff0d, QStringLiteral("\r")};
const Key enterKey{Qt::Key_Enter, 104, 0xff8d, QStringLiteral("\r")};
const Key spaceKey{Qt::Key_Space, 65, 0x20, QStringLiteral(" ")};
const Key escapeKey{Qt::Key_Escape, 9, 0xff1b, QStringLiteral("\x1b")};
const Key tabKey{Qt::Key_Tab, 23, 0xff09, QStringLiteral("\t")};
const Key downKey{Qt::Key_Down, 116, 0xff54, QString()};

// The application's windows from the front, as a window manager stacks them: the keyboard is with the front one on
// the screen, and goes to the next when that one closes.
class Desk {
public:
    explicit Desk(std::vector<QWidget*> windows) {
        for (QWidget* window : windows) windows_.emplace_back(window);
        // As the application sets up its keyboard handling at start-up.
        FocusVisible::instance();
        HeldKeys::shared();
    }

    // Where the keyboard is: the focused control of the front window, or that window.
    QWidget* keyboard() {
        for (const QPointer<QWidget>& window : windows_) {
            if (!window || !window->isVisible()) continue;
            if (QApplication::activeWindow() != window) activate(*window);
            QWidget* focused = window->focusWidget();
            return focused ? focused : window.data();
        }
        return nullptr;
    }

    // `key` held from time 1000 and let go, as X11 reports a held key: its press, then each of its repeats as a
    // release and a press of one time, which Qt marks as a repeat when it finds the press already queued beside the
    // release (some, not all: the first not); then its release. Each event goes where the keyboard is at that
    // moment; `afterEach` runs after each.
    void hold(const Key& key, const std::function<void()>& afterEach = [] {}) {
        const struct {
            quint64 time;
            bool markedByQt;
        } repeats[] = {{1660, false}, {1700, true}, {1740, false}, {1780, true}};
        const quint64 shift = held_++ * 10000;
        send(key, QEvent::KeyPress, shift + 1000, false);
        afterEach();
        for (const auto& repeat : repeats) {
            send(key, QEvent::KeyRelease, shift + repeat.time, repeat.markedByQt);
            afterEach();
            send(key, QEvent::KeyPress, shift + repeat.time, repeat.markedByQt);
            afterEach();
        }
        send(key, QEvent::KeyRelease, shift + 1800, false);
        afterEach();
    }

    // The presses that `hold` sends.
    static constexpr int pressesOfAHold = 5;

private:
    void send(const Key& key, QEvent::Type type, quint64 time, bool autoRepeat) {
        // With none of the windows left, the key goes to another program.
        QWidget* receiver = keyboard();
        if (!receiver) return;
        QKeyEvent event(type, key.key, Qt::NoModifier, key.scanCode, key.keysym, 0, key.text, autoRepeat);
        event.setTimestamp(time);
        QApplication::sendEvent(receiver, &event);
    }

    std::vector<QPointer<QWidget>> windows_;
    int held_ = 0;
};

// A control that acts on a key's press in its own key handler.
class PressCounter final : public QWidget {
public:
    PressCounter(QWidget& parent, int& pressed) : QWidget(&parent), pressed_(pressed) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return) ++pressed_;
    }

private:
    int& pressed_;
};

// Each way a control takes a key: a button clicked on Space's release (and on Return's, which the application's
// buttons take as Space), a dialog's default button clicked on the press of Return or Enter, a dialog that Escape
// rejects, a window's Escape shortcut, a control's own key handler. Held, the key acts once; held again, once more.
TEST(HeldKeysTest, AHeldKeyActsOnceForEachPressOnAnyControl) {
    struct Case {
        const char* name;
        Key key;
        // Builds the control in `window`, focused, and counts what it does in `acts`.
        std::function<void(QDialog& window, int& acts)> build;
    };
    const auto button = [](QDialog& window, int& acts) {
        auto* control = new QPushButton(QStringLiteral("Continue"), &window);
        control->setAutoDefault(false);
        QObject::connect(control, &QAbstractButton::clicked, [&acts] { ++acts; });
        control->setFocus();
    };
    const auto defaultButton = [](QDialog& window, int& acts) {
        auto* control = new QPushButton(QStringLiteral("Allow"), &window);
        control->setDefault(true);
        QObject::connect(control, &QAbstractButton::clicked, [&acts] { ++acts; });
        // The focus on another control of the dialog: Return and Enter go to the default button all the same.
        (new QLineEdit(&window))->setFocus();
    };
    const Case cases[] = {
        {"Space on a button", spaceKey, button},
        {"Return on a button", returnKey, button},
        {"Return in a dialog", returnKey, defaultButton},
        {"Enter in a dialog", enterKey, defaultButton},
        {"Escape in a dialog", escapeKey,
         [](QDialog& window, int& acts) {
             QObject::connect(&window, &QDialog::rejected, [&acts] { ++acts; });
             // Answered, it comes back for the next press, as a question asked again would.
             QObject::connect(&window, &QDialog::rejected, &window, &QWidget::show, Qt::QueuedConnection);
         }},
        {"Escape on a window's shortcut", escapeKey,
         [](QDialog& window, int& acts) {
             auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
             QObject::connect(shortcut, &QShortcut::activated, [&acts] { ++acts; });
         }},
        {"Return on a control's own key handler", returnKey,
         [](QDialog& window, int& acts) { (new PressCounter(window, acts))->setFocus(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int acts = 0;
        {
            QDialog window;
            window.setLayout(new QVBoxLayout);
            c.build(window, acts);
            activate(window);
            Desk desk({&window});
            desk.hold(c.key, [] { QApplication::processEvents(); });
            EXPECT_EQ(acts, 1) << "after one hold";
            desk.hold(c.key, [] { QApplication::processEvents(); });
            EXPECT_EQ(acts, 2) << "after a second hold";
        }
    }
}

// Tab moves on from control to control and an arrow down a list at each repeat, as ever; Space typed in a text field
// types a space at each repeat.
TEST(HeldKeysTest, HeldKeysThatMoveOrTypeRepeat) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 8; ++i) buttons.push_back(new QPushButton(QStringLiteral("Button %1").arg(i)));
    for (QPushButton* button : buttons) layout->addWidget(button);
    auto* list = new QListWidget;
    for (int i = 0; i < 8; ++i) list->addItem(QStringLiteral("Item %1").arg(i));
    layout->addWidget(list);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    activate(window);
    Desk desk({&window});

    buttons.front()->setFocus();
    desk.hold(tabKey);
    EXPECT_EQ(QApplication::focusWidget(), buttons[Desk::pressesOfAHold]) << "Tab did not move at each repeat";

    list->setFocus();
    list->setCurrentRow(0);
    desk.hold(downKey);
    EXPECT_EQ(list->currentRow(), Desk::pressesOfAHold) << "the arrow did not move at each repeat";

    field->setFocus();
    desk.hold(spaceKey);
    EXPECT_EQ(field->text(), QString(Desk::pressesOfAHold, QLatin1Char(' '))) << "Space did not type at each repeat";
}

// Inside a guarded question that answers keys, Tab moves on at each repeat as in every window, and a held Return
// answers it once.
TEST(HeldKeysTest, InAnOpenGuardedQuestionTabRepeatsAndReturnAnswersOnce) {
    FakeClock clock;
    ManualTimerFactory timers{clock};
    const AnswerTiming timing{
        .timers = &timers, .clock = &clock, .keyboard = {.holdsKeyboard = [](const QWidget&) { return true; }}};
    QDialog question;
    auto* layout = new QVBoxLayout(&question);
    std::vector<QPushButton*> buttons;
    int answers = 0;
    for (int i = 0; i < 8; ++i) {
        buttons.push_back(new QPushButton(QStringLiteral("Button %1").arg(i)));
        layout->addWidget(buttons.back());
        QObject::connect(buttons.back(), &QAbstractButton::clicked, [&answers] { ++answers; });
    }
    const auto* guard = new AnswerGuard(question, timing);
    activate(question);
    Desk desk({&question});
    timers.advance(AnswerTiming::defaultGuardS);
    ASSERT_TRUE(guard->isOpen());

    buttons.front()->setFocus();
    desk.hold(tabKey);
    EXPECT_EQ(QApplication::focusWidget(), buttons[Desk::pressesOfAHold]) << "Tab did not move at each repeat";
    desk.hold(returnKey, [] { QApplication::processEvents(); });
    EXPECT_EQ(answers, 1);
}

// Return or Space held on Continue of the onboarding's first page: the page turns once, and the press that the next
// page's "Turn on my camera" has the keyboard for is a repeat that does nothing.
TEST(HeldKeysTest, ReturnOrSpaceHeldOnTheOnboardingsFirstPageTurnsOnePage) {
    ScopedReducedMotion still(true);
    for (const Key& key : {returnKey, spaceKey}) {
        SCOPED_TRACE(key.text == QStringLiteral(" ") ? "Space" : "Return");
        Opened<OnboardingWindowRig> onboarding;
        ASSERT_TRUE(onboarding.window);
        activate(*onboarding.window);
        Desk desk({onboarding.window});
        auto* proceed = findNamed<QAbstractButton>(*onboarding.window, QStringLiteral("footer-continue"));
        ASSERT_NE(proceed, nullptr);
        proceed->setFocus();

        int cameraRequests = 0;
        QPointer<QAbstractButton> watched;
        desk.hold(key, [&] {
            QApplication::processEvents();
            auto* request = onboarding.window->findChild<QAbstractButton*>(QStringLiteral("camera-request"));
            if (!request || request == watched) return;
            watched = request;
            QObject::connect(request, &QAbstractButton::clicked, [&cameraRequests] { ++cameraRequests; });
        });
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_NE(onboarding.window->findChild<QWidget*>(QStringLiteral("onboarding-page-cameraPermission")), nullptr)
            << "the page did not turn once";
        EXPECT_TRUE(watched) << "the camera page never came";
        EXPECT_EQ(cameraRequests, 0) << "the held key turned on the camera";
    }
}

// Escape held in a window over another closes the one in front, whose shortcut its press set off; its repeats,
// which then reach the window behind, leave that one open.
TEST(HeldKeysTest, EscapeHeldInAWindowOverAnotherClosesOnlyThatOne) {
    ScopedReducedMotion still(true);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<OpenWindow>()> behind;
        std::function<std::unique_ptr<OpenWindow>()> front;
    };
    const Case cases[] = {
        {"Settings over the dashboard", opener<DashboardWindowRig>(), opener<AskedSettingsWindowRig>()},
        {"sign-in over Settings", opener<SettingsWindowRig>(), opener<SignInWindowRig>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<OpenWindow> behind = c.behind();
        const std::unique_ptr<OpenWindow> front = c.front();
        ASSERT_TRUE(behind->window && front->window);
        Desk desk({front->window, behind->window});
        desk.hold(escapeKey, [] { QApplication::processEvents(); });
        EXPECT_TRUE(!front->window || !front->window->isVisible()) << "Escape did not close the window in front";
        EXPECT_TRUE(behind->window && behind->window->isVisible()) << "the held Escape closed the window behind";
    }
}

}  // namespace
}  // namespace ostrel::test
