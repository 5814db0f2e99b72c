#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "App/SettledRetention.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {

class DayStore;

// The start-up's deletion of old days by the keep period, on settled settings: the settings file is read on the worker
// where the deletion is decided, and read again there once `settle` has passed on the clock; old days go only on what
// the two reads agree on (settledRetention), and otherwise one line says why every day is kept at this launch. Nothing
// waits on the window's thread. A quit abandons the wait: nothing is read or deleted after it.
//
// Threads: start() and abandon() from one thread (the window's); the reads and the deletion run on the worker.
class StartupRetention {
public:
    struct Parts {
        Executor& worker;
        std::shared_ptr<DayStore> days;
        const Clock& clock;
        // Reads the settings file as of a moment (lookAtKeepPeriod).
        std::function<KeepPeriodLook(Instant)> look;
        // Says one line (through diagnose).
        std::function<void(const std::string&)> say;
        // Says what came of the deletion ("deleted 2 old days", "kept every day"), for those who watch the start-up.
        std::function<void(const std::string&)> outcome;
    };
    explicit StartupRetention(Parts parts, std::chrono::milliseconds settle = settleAfterLaunch);
    StartupRetention(const StartupRetention&) = delete;
    StartupRetention& operator=(const StartupRetention&) = delete;

    // Takes the launch's read now, and the read again `settle` later; once.
    void start();
    // The application quits: the wait is given up, and nothing is deleted from now on.
    void abandon();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ostrel
