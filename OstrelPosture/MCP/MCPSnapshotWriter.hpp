#pragma once
#include <QObject>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/CoalescedStep.hpp"
#include "Domain/DayLedger.hpp"
#include "Domain/Tuning.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Foundation/Files.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

class AppSettings;
class PostureCoordinator;

// The application's half of the snapshot side of the MCP link. While the MCP switch is on it turns the
// coordinator's newest update into the snapshot file, at most once a second; while it is off it replaces the
// file once with the disabled marker. It never reads the file back and never deletes it.
//
// It follows only the coordinator's `latest` and the settings' MCP switch: each change queues one step on the
// GUI thread unless one is queued already, and that step reads the newest values. Other settings reach the
// file with the next write. A snapshot carries the streak and the tuning fetched earlier (the streak once per
// day, on the worker; the tuning after each write, through the coordinator), so the first snapshot after
// launch shows a streak of 0 and the default tuning. Pending requests are never listed. The GUI thread builds
// each snapshot; the file writes (snapshot and marker alike) run on the worker in the order they were decided,
// since the flush of an atomic replace takes longer than the GUI thread should wait. File errors are swallowed.
// Lives on the GUI thread; has no stop.
class MCPSnapshotWriter final : public QObject {
    Q_OBJECT

public:
    static constexpr double minWriteIntervalS = 1.0;
    static constexpr int streakDays = 30;

    // Runs the first step before it returns, so a snapshot or the marker is on its way to the file at once.
    // Without a day store the streak stays 0. `worker` is the application's serial worker: it runs the day
    // store's reads and the file writes. The coordinator and the settings must outlive the writer, the files
    // the worker's jobs.
    MCPSnapshotWriter(PostureCoordinator& coordinator, AppSettings& settings, std::shared_ptr<DayStore> dayStore,
                      Executor& worker, std::filesystem::path snapshotPath, std::string appVersion,
                      const Clock& clock = SystemClock::shared(), FileSystem& files = FileSystem::real(),
                      QObject* parent = nullptr);

private:
    void observe();
    void writeCurrent(const EngineUpdate& update, Instant now);
    void writeSentinel();
    void refreshStreakIfNeeded(DayKey today);
    void refreshTuning();

    PostureCoordinator& coordinator_;
    AppSettings& settings_;
    const std::shared_ptr<DayStore> dayStore_;
    Executor& worker_;
    const std::filesystem::path snapshotPath_;
    const std::string appVersion_;
    const Clock& clock_;
    FileSystem& files_;

    std::optional<Instant> lastWriteAt_;
    bool sentinelWritten_ = false;
    StreakInfo cachedStreak_;
    std::optional<DayKey> streakDay_;
    Tuning cachedTuning_ = Tuning::defaults();
    // Several changes in one turn give one step with the newest values.
    CoalescedStep step_{[this] { observe(); }};
};

}  // namespace ostrel
