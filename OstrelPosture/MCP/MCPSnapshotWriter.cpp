#include "MCP/MCPSnapshotWriter.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <utility>
#include <vector>

#include "App/PostureCoordinator.hpp"
#include "Domain/Streak.hpp"
#include "Foundation/RawNames.hpp"
#include "MCPShared/SnapshotBuilder.hpp"
#include "MCPShared/SnapshotFile.hpp"
#include "Settings/AppSettings.hpp"

namespace ostrel {

MCPSnapshotWriter::MCPSnapshotWriter(PostureCoordinator& coordinator, AppSettings& settings,
                                     std::shared_ptr<DayStore> dayStore, Executor& worker,
                                     std::filesystem::path snapshotPath, std::string appVersion, const Clock& clock,
                                     FileSystem& files, QObject* parent)
    : QObject(parent),
      coordinator_(coordinator),
      settings_(settings),
      dayStore_(std::move(dayStore)),
      worker_(worker),
      snapshotPath_(std::move(snapshotPath)),
      appVersion_(std::move(appVersion)),
      clock_(clock),
      files_(files) {
    connect(&coordinator_, &PostureCoordinator::latestChanged, &step_, &CoalescedStep::trigger);
    connect(&settings_, &AppSettings::mcpEnabledChanged, &step_, &CoalescedStep::trigger);
    observe();
}

void MCPSnapshotWriter::observe() {
    if (!settings_.mcpEnabled()) {
        if (!sentinelWritten_) writeSentinel();
        return;
    }
    sentinelWritten_ = false;
    const Instant now = clock_.now();
    // A clock set back gives a negative difference, which counts as too soon.
    if (lastWriteAt_ && secondsBetween(*lastWriteAt_, now) < minWriteIntervalS) return;
    lastWriteAt_ = now;
    writeCurrent(coordinator_.latest(), now);
}

void MCPSnapshotWriter::writeCurrent(const EngineUpdate& update, Instant now) {
    refreshStreakIfNeeded(update.todayLedger.date);
    refreshTuning();  // completes later: this write still carries the tuning fetched before
    const SettingsBlock settings{.unit = std::string(rawValue(settings_.unit())),
                                 .nudgesEnabled = settings_.nudgesEnabled(),
                                 .menuBarNumber = std::string(rawValue(settings_.menuBarNumber())),
                                 .monitoring = update.runState.is<RunState::Monitoring>()};
    const MCPSnapshot snapshot = buildSnapshot(update, settings, cachedTuning_, std::vector<PendingTuningRequest>{},
                                               cachedStreak_, appVersion_, now);
    // The atomic replace flushes to disk, which takes milliseconds: it runs on the worker, in order with the
    // marker writes, so the GUI thread only builds the snapshot.
    worker_.post([snapshot, path = snapshotPath_, &files = files_] { (void)writeMCPSnapshot(snapshot, path, files); });
}

void MCPSnapshotWriter::writeSentinel() {
    worker_.post([path = snapshotPath_, &files = files_] { (void)writeMCPDisabledMarker(path, files); });
    // Counts as written whatever the outcome; the next switch-on writes at once.
    sentinelWritten_ = true;
    lastWriteAt_.reset();
}

void MCPSnapshotWriter::refreshStreakIfNeeded(DayKey today) {
    if (!dayStore_ || streakDay_ == today) return;
    streakDay_ = today;  // once per day key, also when the load fails
    // The answer comes back through the application object, which outlives every worker job; the pointer
    // tells whether the writer is still there when it arrives.
    worker_.post([store = dayStore_, today, self = QPointer<MCPSnapshotWriter>(this)] {
        const StreakInfo loaded = streak(store->recent(streakDays), today);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, loaded] {
                if (self) self->cachedStreak_ = loaded;
            },
            Qt::QueuedConnection);
    });
}

void MCPSnapshotWriter::refreshTuning() {
    coordinator_.currentTuning([self = QPointer<MCPSnapshotWriter>(this)](Tuning tuning) {
        if (self) self->cachedTuning_ = std::move(tuning);
    });
}

}  // namespace ostrel
