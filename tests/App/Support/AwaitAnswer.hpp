#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <optional>

namespace ostrel::test {

// Runs the event loop until `condition` holds; false when it did not within the time allowed (a real local server
// answers in milliseconds).
inline bool runEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return condition();
}

// Starts an asynchronous operation with a completion and waits for its one answer.
template <typename T, typename Start>
std::optional<T> awaitAnswer(Start start) {
    std::optional<T> answer;
    start([&answer](T value) { answer.emplace(std::move(value)); });
    if (!runEventsUntil([&] { return answer.has_value(); })) ADD_FAILURE() << "no answer";
    return answer;
}

}  // namespace ostrel::test
