#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "App/KeepPeriodRecord.hpp"
#include "App/SettledRetention.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {

class DayStore;

// The start-up's deletion of old days by the keep period, on the worker where it is decided: the settings file is
// read there, and read again once `settle` has passed on the worker's timer (a clock that never goes back, so a wall
// clock set back delays nothing); what the two reads agree on (settledKeepPeriod) is compared with the keep period
// the last launch found or the user chose since (the record), and old days go only where the two are the same
// (startupDeletion). What this launch found is recorded for the next. Otherwise one line says why every day is kept
// at this launch. Nothing waits on the window's thread.
//
// It gives way to a quit and to a keep period chosen in Settings (giveWay): nothing is read, recorded or deleted after
// it, and a deletion under way stops before its next removal.
//
// Threads: start() and giveWay() from one thread (the window's); the reads and the deletion run on the worker.
class StartupRetention {
public:
    struct Parts {
        Executor& worker;
        std::shared_ptr<DayStore> days;
        // Dates the deletion: the day files older than the keep period at this moment go.
        const Clock& clock;
        // The user's calendar, on which the settings were made on a date.
        const Calendar& calendar;
        // Reads the settings file now (lookAtKeepPeriod).
        std::function<KeepPeriodLook()> look;
        // What the last launch found or the user chose, and what this launch found, for the next.
        KeepPeriodRecord record;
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
    // The application quits, or the user chose a keep period in Settings: from now on nothing is read, recorded or
    // deleted.
    void giveWay();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Records the keep period the user chose in Settings, for the next launch's start-up; on the worker. Says one line
// (through `say`) when it cannot be recorded.
void recordChosenKeepPeriod(KeepPeriodRecord& record, RetentionPolicy chosen,
                            const std::function<void(const std::string&)>& say);

}  // namespace ostrel
