// The application's side of the MCP exchange: writing the snapshot and answering the server's tuning requests.
#pragma once
#include <QObject>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DesignSystem/Timer.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Files.hpp"
#include "MCP/MCPAuditEntry.hpp"
#include "MCP/MCPAuditLog.hpp"
#include "MCP/RequestFile.hpp"
#include "MCP/TuningPrompt.hpp"

namespace ostrel {

class AppSettings;
class PostureCoordinator;

// The application's half of the request side of the MCP link. While the MCP switch is on it sweeps the inbox
// "mcp/inbox" at every tick: it deletes requests that are malformed or name no tunable, turns down those older
// than 600 s, asks the user unless automatic approval is on, applies approved changes through the coordinator
// (one patch per key, nine without a value for "all"), appends one line per decision to "mcp/audit.jsonl" and
// deletes the request. Names that do not end in ".json" (the server's files while it writes them) are left
// alone. While the switch is off, requests wait.
//
// One sweep at a time: a tick while a sweep waits for the engine or the user does nothing, so every request
// file is handled once. Nothing is reported; file errors and refused patches are swallowed (an applied entry
// says approved even when the engine refused the patch). Lives on the GUI thread.
class MCPInboxWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr double pollIntervalS = 2.0;

    // `mcpDir` is the support folder plus "mcp". Touches no file and starts no timer. The coordinator, the
    // settings, the prompt and the files must outlive the watcher.
    MCPInboxWatcher(PostureCoordinator& coordinator, AppSettings& settings, std::filesystem::path mcpDir,
                    TuningPrompt& prompt = MessageBoxTuningPrompt::shared(),
                    TimerFactory& timers = QtTimerFactory::shared(), const Clock& clock = SystemClock::shared(),
                    FileSystem& files = FileSystem::real(), QObject* parent = nullptr);
    ~MCPInboxWatcher() override;

    // (Re)starts the repeating poll; the first sweep comes one interval after the call.
    void start(double intervalS = pollIntervalS);

    // Up to `limit` entries of the audit log, newest first (MCPAuditLog::recent).
    std::vector<MCPAuditEntry> recentAudit(int limit) const;

    // Sets the nine tunables back to their defaults, one patch after another, then records one "reset_all"
    // entry, says `resetRecorded` once that entry is in the log, and calls `done` in every case (also when the
    // entry could not be written, or the watcher went meanwhile). Ignores the MCP switch and the inbox.
    void resetAllToDefaults(std::function<void()> done = {});

    const std::filesystem::path& inboxDir() const { return inboxDir_; }
    const std::filesystem::path& auditPath() const { return auditPath_; }

signals:
    // A reset of every tunable was applied and its entry appended to the audit log: every list of the log that
    // is on screen shows it, whichever window asked for the reset.
    void resetRecorded();

private:
    void tick();
    void sweep(Instant now);
    void continueSweep();
    // Starts handling one well-formed request; false when it was finished at once (no tunable matched).
    bool handle(const InboxRequest& request, const std::filesystem::path& file);
    void decide(const InboxRequest& request, const std::vector<TuningKey>& keys, const std::filesystem::path& file,
                const Tuning& tuning);
    void finishRequest(const InboxRequest& request, const std::filesystem::path& file, bool approved,
                       std::string_view mode);
    void applyInOrder(std::vector<TuningPatch> patches, std::function<void()> done);
    // Appends the entry to the audit log; whether it is there now.
    bool audit(const MCPAuditEntry& entry);

    PostureCoordinator& coordinator_;
    AppSettings& settings_;
    const std::filesystem::path inboxDir_;
    const std::filesystem::path auditPath_;
    TuningPrompt& prompt_;
    TimerFactory& timers_;
    const Clock& clock_;
    FileSystem& files_;
    std::unique_ptr<Timer> timer_;

    bool sweeping_ = false;
    Instant sweepNow_{};                  // the sweep's time, for every age test and entry
    std::deque<std::string> sweepNames_;  // names still to look at, in listing order
};

}  // namespace ostrel
