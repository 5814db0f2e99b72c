#pragma once
// The application's own guarded questions on a clock that moves only when the test says.
#include <QAbstractButton>
#include <QWidget>

#include "DesignSystem/AnswerGuard.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {

// The application's own questions (the Delete… confirmations, the crash report question) on a clock of the test's
// own while it lives.
struct QuestionsOnTheTestsClock {
    QuestionsOnTheTestsClock() : saved(AnswerTiming::process()) {
        AnswerTiming::process().timers = &timers;
        AnswerTiming::process().clock = &clock;
    }
    ~QuestionsOnTheTestsClock() { AnswerTiming::process() = saved; }

    // Moves the clock on, a guard's length at a time, until `question` answers keys and clicks: its buttons are
    // available once it has held the keyboard for the whole of one.
    bool passGuard(const QWidget& question) {
        return waitUntil(
            [&] {
                timers.advance(AnswerTiming::defaultGuardS);
                const auto buttons = question.findChildren<QAbstractButton*>();
                return !buttons.isEmpty() && buttons.first()->isEnabled();
            },
            20000);
    }

    FakeClock clock;
    ManualTimerFactory timers{clock};
    AnswerTiming saved;
};

}  // namespace ostrel::test
