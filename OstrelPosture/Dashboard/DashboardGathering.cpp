/*
 * Collects the dashboard's inputs in two hops: the recent stored days are read on the reads
 * executor, then a queued call on the application object's thread picks the update and assembles
 * the inputs. Both update-based gather overloads reduce to the TodayFromDays one, and the
 * coordinator is held through a QPointer so a destroyed one yields nothing instead of a dangling
 * call. done runs only if this object, the application object and an update all still exist when
 * the days arrive; otherwise the request is dropped without a call.
 */
#include "Dashboard/DashboardGathering.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "App/PostureCoordinator.hpp"
#include "Domain/Streak.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

DashboardGathering::DashboardGathering(DayStore* store, Executor& reads, const Clock& clock, QObject* parent)
    : QObject(parent), store_(store), reads_(reads), clock_(clock) {}

bool DashboardGathering::gather(const PostureCoordinator* coordinator, Done done) {
    if (!coordinator) return false;
    QPointer<const PostureCoordinator> source(coordinator);
    return gather(
        [source]() -> std::optional<EngineUpdate> {
            // Once the coordinator is destroyed the guard reads null, and the gather ends without
            // calling done.
            if (!source) return std::nullopt;
            return source->latest();
        },
        std::move(done));
}

bool DashboardGathering::gather(LatestUpdate latest, Done done) {
    // The update is asked for once here so a source with nothing yet returns false at once; it is
    // asked again after the days arrive.
    if (!latest || !latest()) return false;
    // The coordinator can be gone by the time the days are back (shutdown): then there is nothing to show.
    gather([latest = std::move(latest)](const std::vector<DayLedger>&) { return latest(); }, std::move(done));
    return true;
}

void DashboardGathering::gather(TodayFromDays today, Done done) {
    QPointer<DashboardGathering> self(this);
    // The store pointer is copied into the job, so the read on the executor never reaches through
    // this object.
    reads_.post([self, store = store_, today = std::move(today), done = std::move(done)]() mutable {
        // With no store the days list is empty: yesterday stays absent and the streak runs over no
        // days.
        std::vector<DayLedger> days = store ? store->recent(recentDayLimit) : std::vector<DayLedger>{};
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object there is no thread to return to, and the result is
        // dropped.
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [self, days = std::move(days), today = std::move(today), done = std::move(done)] {
                // This object was destroyed while the days were read; done is not called.
                if (!self) return;
                std::optional<EngineUpdate> update = today(days);
                if (!update) return;
                // now is read from the clock at delivery, after the read, not when gather was
                // called.
                done(assemble(std::move(*update), days, self->clock_.now()));
            },
            Qt::QueuedConnection);
    });
}

EngineUpdate DashboardGathering::overStoredDay(EngineUpdate starting, const std::vector<DayLedger>& days) {
    const auto stored = std::find_if(days.begin(), days.end(),
                                     [&](const DayLedger& day) { return day.date == starting.todayLedger.date; });
    // No stored ledger for that date: starting is returned unchanged.
    if (stored == days.end()) return starting;
    starting.fatigue = stored->fatigue;
    starting.todayLedger = *stored;
    return starting;
}

DashboardInputs DashboardGathering::assemble(EngineUpdate latest, const std::vector<DayLedger>& days, Instant now) {
    const DayKey today = latest.todayLedger.date;
    DashboardInputs inputs;
    const auto previous =
        std::find_if(days.begin(), days.end(), [&](const DayLedger& day) { return day.date < today; });
    if (previous != days.end()) inputs.yesterday = *previous;
    inputs.streakInfo = streak(days, today);
    inputs.update = std::move(latest);
    inputs.now = now;
    return inputs;
}

}  // namespace ostrel
