#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QtTest/QTest>
#include <cstdint>
#include <optional>

#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "MCP/TuningPrompt.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"

namespace ostrel::test {
namespace {

TEST(TuningPromptTest, ValuesShowTheirShortestFormWithAFraction) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{12, "12.0"}, {2.5, "2.5"}, {1080, "1080.0"}, {0.1, "0.1"}, {-3, "-3.0"}, {5.4, "5.4"}};
    for (const auto& c : cases) EXPECT_EQ(promptValueText(c.value), c.text) << c.value;
}

TEST(TuningPromptTest, TheQuestionNamesKeyOldAndNewValue) {
    EXPECT_EQ(
        tuningPromptText("high_fatigue", 80, 72.5),
        "An agent asks to change high_fatigue: 80.0 → 72.5. Applies instantly; revert anytime in Settings → MCP.");
    EXPECT_EQ(tuningPromptText("all", std::nullopt, std::nullopt),
              "An agent asks to change all: — → default. Applies instantly; revert anytime in Settings → MCP.");
}

QMessageBox* openBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}

QAbstractButton* buttonNamed(QMessageBox& box, std::string_view text) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == qstr(text)) return button;
    return nullptr;
}

// A prompt arrived while a window of the application had the keyboard, so it has the keyboard itself; its guard
// runs on a fake clock that moves only when the test says, and the window system's keyboard is where the test says.
struct ArrivedPrompt {
    ArrivedPrompt() {
        activate(behind);
        prompt.ask(tuningPromptText("personal_threshold_kg", 12, 14), [this](bool allowed) { answer = allowed; });
        box = openBox();
    }
    // Denied if it is still open, and gone with the test: a dialog closed from the test's own body would wait for an
    // event loop to delete it, and this program never runs one.
    ~ArrivedPrompt() {
        if (box) box->reject();
        delete box.data();
    }

    // Types `key` where the keyboard is in the prompt, as pressed and let go.
    void type(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box.data(), key);
    }
    bool answerable() const { return buttonNamed(*box, TuningPrompt::allowButton)->isEnabled(); }
    // Moves the clock to `s` seconds after the prompt showed.
    void at(double s) { timers.advance(s - secondsBetween(start, clock.now())); }
    // The window system moves the keyboard to the prompt or away from it, and tells the application so.
    void keyboardHere(bool here) {
        keyboard = here;
        QEvent told(here ? QEvent::WindowActivate : QEvent::WindowDeactivate);
        QApplication::sendEvent(box, &told);
    }

    FakeClock clock;
    ManualTimerFactory timers{clock};
    bool keyboard = true;
    bool anotherProgramsKeyboard = false;
    int givenBack = 0;
    AnswerTiming timing{.timers = &timers,
                        .clock = &clock,
                        .keyboard = {.holdsKeyboard = [this](const QWidget&) { return keyboard; },
                                     .anotherProgramHoldsKeyboard = [this] { return anotherProgramsKeyboard; },
                                     .giveKeyboardBack =
                                         [this](const QWidget&, std::uint32_t) {
                                             keyboard = false;
                                             ++givenBack;
                                         }}};
    MessageBoxTuningPrompt prompt{timing};
    QWidget behind;
    const Instant start = clock.now();
    std::optional<bool> answer;
    QPointer<QMessageBox> box;
};

// Keys typed 0.3 s apart as the prompt arrives with the keyboard, and on for two seconds, aimed at the window it came
// in front of, answer nothing, and its buttons look unavailable: each key starts its second over. A lone modifier
// does not; after a second's pause the same key answers it, "Allow" being the default button with the keyboard.
TEST(TuningPromptTest, KeysTypedThroughThePromptsArrivalAnswerNothingUntilASecondsPause) {
    const struct {
        const char* name;
        Qt::Key key;
        bool allows;
    } cases[] = {{"Return", Qt::Key_Return, true}, {"Space", Qt::Key_Space, true}, {"Escape", Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArrivedPrompt arrived;
        ASSERT_NE(arrived.box, nullptr);
        ASSERT_TRUE(waitUntil([&] { return arrived.box->isActiveWindow(); }));
        const int keys = 8;  // at 0, 0.3, ... 2.1 s
        for (int i = 0; i < keys; ++i) {
            arrived.at(0.3 * i);
            arrived.type(c.key);
            EXPECT_EQ(arrived.answer, std::nullopt) << "answered " << 300 * i << " ms after it had the keyboard";
            EXPECT_FALSE(arrived.answerable());
        }
        const double lastS = 0.3 * (keys - 1);
        arrived.at(lastS + 0.5);
        arrived.type(Qt::Key_Shift);
        arrived.at(lastS + 0.99);
        EXPECT_FALSE(arrived.answerable()) << "answerable within a second of the last key";
        arrived.at(lastS + 1.0);
        ASSERT_TRUE(arrived.answerable()) << "the lone Shift started the second over";
        EXPECT_EQ(QApplication::focusWidget(), buttonNamed(*arrived.box, TuningPrompt::allowButton));
        arrived.type(c.key);
        EXPECT_EQ(arrived.answer, std::optional(c.allows));
    }
}

// The second is one of holding the keyboard without a break: it starts as the keyboard arrives, whenever that is,
// and over again each time it leaves, whether the window system tells the application or a check finds it gone.
TEST(TuningPromptTest, TheSecondCountsFromTheKeyboardsArrivalAndStartsOverWhenItLeaves) {
    ArrivedPrompt arrived;
    ASSERT_NE(arrived.box, nullptr);
    arrived.keyboardHere(false);
    arrived.at(3.0);
    EXPECT_FALSE(arrived.answerable()) << "answerable without ever having the keyboard";

    arrived.keyboardHere(true);  // a click on it, 3 s after it showed
    arrived.at(3.8);
    EXPECT_FALSE(arrived.answerable()) << "answerable 0.8 s after the keyboard arrived";
    arrived.at(4.0);
    ASSERT_TRUE(arrived.answerable());

    arrived.keyboardHere(false);
    EXPECT_FALSE(arrived.answerable());
    arrived.at(6.0);
    EXPECT_FALSE(arrived.answerable()) << "answerable without the keyboard";
    arrived.keyboardHere(true);
    // Gone again unannounced, and back: the checks between the window system's reports start the second over.
    arrived.at(6.5);
    arrived.keyboard = false;
    arrived.at(6.6);
    arrived.keyboard = true;
    arrived.at(7.5);
    EXPECT_FALSE(arrived.answerable()) << "the second went on across a moment without the keyboard";
    arrived.at(7.7);
    arrived.type(Qt::Key_Return);
    EXPECT_EQ(arrived.answer, std::optional(true));
}

// A Return pressed within the first second and held answers nothing once the second has passed, however its
// repeats come (reported as repeats, or as a release and a press of one time); pressed anew, it answers.
TEST(TuningPromptTest, AKeyHeldFromWithinTheFirstSecondAnswersNothing) {
    ArrivedPrompt arrived;
    ASSERT_NE(arrived.box, nullptr);
    ASSERT_TRUE(waitUntil([&] { return arrived.box->isActiveWindow(); }));
    const auto send = [&](QEvent::Type type, ulong time, bool autoRepeat) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, 36, 0xff0d, 0, QStringLiteral("\r"), autoRepeat);
        key.setTimestamp(time);
        QWidget* focus = QApplication::focusWidget();
        QApplication::sendEvent(focus && arrived.box->isAncestorOf(focus) ? focus : arrived.box.data(), &key);
    };
    arrived.at(0.5);
    send(QEvent::KeyPress, 1000, false);
    arrived.at(1.5);
    ASSERT_TRUE(arrived.answerable());
    send(QEvent::KeyRelease, 1600, true);
    send(QEvent::KeyPress, 1600, true);
    send(QEvent::KeyRelease, 1650, false);
    send(QEvent::KeyPress, 1650, false);
    EXPECT_EQ(arrived.answer, std::nullopt) << "a repeat of the held Return answered";
    send(QEvent::KeyRelease, 1700, false);
    // Typed anew, pressed and let go: a focused button takes Return as Space, and acts as it is let go.
    send(QEvent::KeyPress, 1900, false);
    send(QEvent::KeyRelease, 1950, false);
    EXPECT_EQ(arrived.answer, std::optional(true));
}

// A prompt takes the keyboard only while it is the application's as the prompt shows: a window of the application
// has it, as Qt counts it, or the prompt follows within two seconds one answered with a key (not a click), on a
// clock that went on since; and no other program's window has it, as the window system tells, also while Qt still
// counts a window of the application active. Else the prompt leaves the keyboard where it is.
TEST(TuningPromptTest, APromptTakesTheKeyboardOnlyWhileItIsTheApplicationsAsItShows) {
    const struct {
        const char* name;
        bool answeredByKey;
        // Negative: the clock set back so far after the answer.
        double afterS;
        bool applicationWindowActive;
        bool anotherProgramsKeyboard;
        bool takesIt;
    } cases[] = {
        {"a key 1.9 s before", true, 1.9, false, false, true},
        {"a key 0.1 s before, the keyboard another program's", true, 0.1, false, true, false},
        {"a key 2.1 s before", true, 2.1, false, false, false},
        {"a click 0.1 s before", false, 0.1, false, false, false},
        {"a key before, the clock set back an hour since", true, -3600, false, false, false},
        {"a window of the application active", true, 2.1, true, false, true},
        {"a window of the application active, the keyboard another program's", true, 0.1, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArrivedPrompt arrived;
        ASSERT_NE(arrived.box, nullptr);
        arrived.at(1.0);
        if (c.answeredByKey) {
            arrived.type(Qt::Key_Return);
        } else {
            QTest::mouseClick(buttonNamed(*arrived.box, TuningPrompt::allowButton), Qt::LeftButton);
        }
        ASSERT_EQ(arrived.answer, std::optional(true));
        QApplication::processEvents();  // the answered prompt gone
        if (c.applicationWindowActive) {
            activate(arrived.behind);
        } else {
            arrived.behind.hide();
            QApplication::processEvents();
        }
        ASSERT_EQ(QApplication::activeWindow() != nullptr, c.applicationWindowActive);

        arrived.anotherProgramsKeyboard = c.anotherProgramsKeyboard;
        if (c.afterS < 0) {
            arrived.clock.advance(c.afterS);
        } else {
            arrived.at(1.0 + c.afterS);
        }
        arrived.prompt.ask(tuningPromptText("all", std::nullopt, std::nullopt), [](bool) {});
        const QPointer<QMessageBox> following = openBox();
        ASSERT_NE(following, nullptr);
        // The offscreen platform activates every window it shows: one shown without taking the keyboard says so by
        // taking no focus until it is on the screen.
        EXPECT_EQ(!following->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus), c.takesIt);
        following->reject();
        delete following.data();
    }
}

// A prompt that follows within two seconds one answered with a key takes the keyboard over, and keeps it only where no
// other program's window held it between the answer and the keyboard's arrival: one that took it after the prompt
// had looked gets it back as it arrives, and no key typed then answers the prompt, also past its second.
TEST(TuningPromptTest, AHandedOverKeyboardGoesBackWhereAnotherProgramTookItBeforeItArrived) {
    const struct {
        const char* name;
        bool anotherProgramTookIt;
    } cases[] = {{"no other program", false}, {"another program's window took it after the look", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArrivedPrompt arrived;
        ASSERT_NE(arrived.box, nullptr);
        arrived.at(1.0);
        arrived.type(Qt::Key_Return);
        ASSERT_EQ(arrived.answer, std::optional(true));
        QApplication::processEvents();  // the answered prompt gone

        arrived.at(1.5);
        std::optional<bool> answer;
        arrived.prompt.ask(tuningPromptText("all", std::nullopt, std::nullopt),
                           [&](bool allowed) { answer = allowed; });
        const QPointer<QMessageBox> following = openBox();
        ASSERT_NE(following, nullptr);
        EXPECT_FALSE(following->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "it did not take the keyboard";
        arrived.anotherProgramsKeyboard = c.anotherProgramTookIt;
        ASSERT_TRUE(waitUntil([&] { return following->isActiveWindow(); }));
        EXPECT_EQ(arrived.givenBack, c.anotherProgramTookIt ? 1 : 0);

        arrived.at(4.0);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : following.data(), Qt::Key_Return);
        EXPECT_EQ(answer, c.anotherProgramTookIt ? std::nullopt : std::optional(true));
        if (following) following->reject();
        delete following.data();
    }
}

// As it arrives: its buttons wait.
TEST(TuningPromptTest, PromptScreen) {
    ArrivedPrompt arrived;
    ASSERT_NE(arrived.box, nullptr);
    writeScreen(*arrived.box, "mcp-tuning-prompt");
    EXPECT_FALSE(arrived.answer.has_value());  // open() returns at once
    arrived.box->reject();                     // closed without a button: denied
    ASSERT_TRUE(arrived.answer.has_value());
    EXPECT_FALSE(*arrived.answer);
}

}  // namespace
}  // namespace ostrel::test
