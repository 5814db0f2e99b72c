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
#include "Settings/WriterCopies.hpp"

namespace ostrel {

class DayStore;

// The start-up's deletion of old days by the keep period, on the worker where it is decided: the settings file is
// read there, and read again once `settle` has passed on the worker's timer (a clock that never goes back, so a wall
// clock set back delays nothing); what the two reads agree on (settledKeepPeriod) is compared with the record of the
// keep period launches read unchanged, since when, or the user chose (startupDeletion), and old days go only by one
// that held ten minutes on the wall clock, or was chosen. The record is brought up to date for the next launch.
// Otherwise one line says why every day is kept at this launch; none where the keep period still to hold would remove
// no stored day (a first launch has none). Nothing waits on the window's thread.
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
        // The wall clock: dates the deletion (the day files older than the keep period at this moment go) and tells how
        // long the keep period has held across launches.
        const Clock& clock;
        // The user's calendar, on which the settings were made on a date.
        const Calendar& calendar;
        // Reads the settings file now (lookAtKeepPeriod).
        std::function<KeepPeriodLook()> look;
        // The keep period launches read unchanged, since when, or the user chose; brought up to date for the next.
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

// Records the keep period the user chose in Settings at `now`, for the next launch's start-up to delete by at once,
// and marks every copy kept for a writer so far as superseded by the choice; on the worker. The record keeps the
// latest clock read, never lowered by a clock set back. Says one line (through `say`) for each that fails.
void recordChosenKeepPeriod(KeepPeriodRecord& record, WriterCopies& copies, RetentionPolicy chosen, Instant now,
                            const std::function<void(const std::string&)>& say);

}  // namespace ostrel
