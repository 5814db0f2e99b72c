#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "Domain/DayLedger.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

class DayStore;
class PostureCoordinator;

// What the dashboard window shows: the newest engine update, the previous stored day, the streak and the moment.
struct DashboardInputs {
    EngineUpdate update;
    std::optional<DayLedger> yesterday;
    StreakInfo streakInfo;
    Instant now{};

    bool operator==(const DashboardInputs&) const = default;
};

// Gathers the dashboard's inputs when the user opens it. The stored days are read on an executor off the GUI
// thread; the list comes back by a queued call, and only then is the update to show taken, so it is the newest one
// at the moment the days arrived.
class DashboardGathering : public QObject {
    Q_OBJECT
public:
    static constexpr int recentDayLimit = 30;

    using Done = std::function<void(DashboardInputs)>;
    // The coordinator's newest update; nothing when there is no coordinator.
    using LatestUpdate = std::function<std::optional<EngineUpdate>()>;
    // The update to show beside the stored days (newest first) once they are read; nothing: no dashboard.
    using TodayFromDays = std::function<std::optional<EngineUpdate>(const std::vector<DayLedger>& days)>;

    // `store` may be null (no stored days); it must outlive the jobs posted to `reads`.
    DashboardGathering(DayStore* store, Executor& reads, const Clock& clock = SystemClock::shared(),
                       QObject* parent = nullptr);

    // Does nothing and returns false without a coordinator. Otherwise asks the store for the recent days on the
    // reads executor and later calls `done` on the GUI thread (not when this object is gone by then).
    bool gather(const PostureCoordinator* coordinator, Done done);
    bool gather(LatestUpdate latest, Done done);
    // The same, with the update chosen only once the days are back, from them.
    void gather(TodayFromDays today, Done done);

    // A day the engine has not taken up yet, as it will take it up: `starting` with the stored ledger of its day
    // and the fatigue kept in that ledger, when `days` holds one; otherwise `starting` as it is.
    static EngineUpdate overStoredDay(EngineUpdate starting, const std::vector<DayLedger>& days);

    // The inputs from the newest update and the stored days (newest first): `yesterday` is the newest stored day
    // before today (a day file dated after today, left by a clock once set ahead, is not "yesterday"), the streak
    // runs over every day given.
    static DashboardInputs assemble(EngineUpdate latest, const std::vector<DayLedger>& days, Instant now);

private:
    DayStore* store_;
    Executor& reads_;
    const Clock& clock_;
};

}  // namespace ostrel
