/*
 * Polls the inbox folder on a repeating timer and works through the listed request files one at a
 * time, even when a request waits on the coordinator or the user. sweep copies the listing into
 * sweepNames_ and sets sweeping_. continueSweep then pops names until one needs an asynchronous
 * answer. The callbacks started by handle, decide and applyInOrder call continueSweep again once
 * that request is finished. finishRequest appends the audit line and removes the file.
 * resetAllToDefaults reuses applyInOrder outside any sweep, and every callback holds a QPointer so
 * a destroyed watcher ends the chain.
 */
#include "MCP/MCPInboxWatcher.hpp"

#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "App/PostureCoordinator.hpp"
#include "Foundation/Uuid.hpp"
#include "MCPShared/SnapshotBuilder.hpp"
#include "Settings/AppSettings.hpp"

namespace ostrel {

MCPInboxWatcher::MCPInboxWatcher(PostureCoordinator& coordinator, AppSettings& settings, std::filesystem::path mcpDir,
                                 TuningPrompt& prompt, TimerFactory& timers, const Clock& clock, FileSystem& files,
                                 QObject* parent)
    : QObject(parent),
      coordinator_(coordinator),
      settings_(settings),
      inboxDir_(mcpDir / "inbox"),
      auditPath_(MCPAuditLog::in(mcpDir)),
      prompt_(prompt),
      timers_(timers),
      clock_(clock),
      files_(files) {}

MCPInboxWatcher::~MCPInboxWatcher() = default;

void MCPInboxWatcher::start(double intervalS) {
    timer_ = timers_.makeTimer();  // drops a running one
    timer_->start(intervalS, true, [this] { tick(); });
}

void MCPInboxWatcher::tick() {
    if (sweeping_) return;  // the running sweep owns the files it listed
    sweep(clock_.now());
}

void MCPInboxWatcher::sweep(Instant now) {
    // With the switch off, this returns before listing, so request files stay in the inbox until a
    // tick finds it on.
    if (!settings_.mcpEnabled()) return;
    auto names = files_.list(inboxDir_);
    // A folder that cannot be listed ends the tick without starting a sweep.
    if (!names) return;
    sweeping_ = true;
    // Every request of this sweep is aged and audited against this one instant, even when the user
    // answers a prompt minutes later.
    sweepNow_ = now;
    // A copy of the listing lets the sweep resume where it stopped after each asynchronous wait.
    sweepNames_.assign(names.value().begin(), names.value().end());
    continueSweep();
}

void MCPInboxWatcher::continueSweep() {
    while (!sweepNames_.empty()) {
        const std::string name = std::move(sweepNames_.front());
        sweepNames_.pop_front();
        if (!name.ends_with(".json")) continue;
        const std::filesystem::path file = inboxDir_ / name;

        const auto text = readRequestFile(files_, file);
        const auto request = text ? InboxRequest::parse(*text) : std::nullopt;
        // An unreadable or malformed file is deleted without an audit line.
        if (!request) {
            (void)files_.remove(file);
            continue;
        }
        // A request stamped 700 s before sweepNow_ exceeds maxAgeS (600), so it is audited as a
        // timeout and removed unasked; one without requested_at never expires.
        if (request->expiredAt(sweepNow_)) {
            finishRequest(*request, file, false, MCPAuditEntry::modeTimeout);
            continue;
        }
        // True means a callback now owns the rest of the sweep; sweeping_ stays true, so ticks do
        // nothing until that callback calls continueSweep.
        if (handle(*request, file)) return;  // resumes once the request is done
    }
    // Reached only once every listed name has been taken.
    sweeping_ = false;
}

bool MCPInboxWatcher::handle(const InboxRequest& request, const std::filesystem::path& file) {
    // A key naming no tunable is deleted without an audit line; false lets continueSweep go on to
    // the next name.
    const auto keys = requestedTuningKeys(request.key);
    if (!keys) {
        (void)files_.remove(file);
        return false;
    }
    // The current tuning is fetched first so the prompt can show the old value; the request, keys
    // and file are captured by value because the caller's references are gone when the answer
    // arrives.
    coordinator_.currentTuning([self = QPointer<MCPInboxWatcher>(this), request, keys = *keys, file](Tuning tuning) {
        if (self) self->decide(request, keys, file, tuning);
    });
    return true;
}

void MCPInboxWatcher::decide(const InboxRequest& request, const std::vector<TuningKey>& keys,
                             const std::filesystem::path& file, const Tuning& tuning) {
    const bool all = request.key == "all";
    // The lambda holds copies so the prompt's callback can run it later, after decide has
    // returned.
    auto apply = [this, request, keys, file, all](std::string_view mode) {
        std::vector<TuningPatch> patches;
        for (TuningKey key : keys) {
            // "all" sets every key back to its default, whatever value the file holds.
            patches.push_back(
                TuningPatch{.key = key, .value = all ? std::nullopt : request.value, .requestID = Uuid::random()});
        }
        // After the last patch, the request is audited as approved with the given mode and the
        // sweep resumes.
        applyInOrder(std::move(patches), [self = QPointer<MCPInboxWatcher>(this), request, file, mode] {
            if (!self) return;
            self->finishRequest(request, file, true, mode);
            self->continueSweep();
        });
    };
    if (settings_.mcpTuningAutoApprove()) {
        apply(MCPAuditEntry::modeAuto);
        return;
    }
    // "all" has no single old value, so the prompt shows "—"; otherwise the value is that of the
    // only key.
    const std::optional<double> oldValue = all ? std::nullopt : std::optional(tuningValue(tuning, keys.front()));
    prompt_.ask(tuningPromptText(request.key, oldValue, request.value),
                [self = QPointer<MCPInboxWatcher>(this), request, file, apply](bool allowed) {
                    if (!self) return;
                    if (allowed) {
                        apply(MCPAuditEntry::modePrompt);
                        return;
                    }
                    // On a denial the request is audited as not approved, removed, and the sweep
                    // moves on.
                    self->finishRequest(request, file, false, MCPAuditEntry::modePrompt);
                    self->continueSweep();
                });
}

void MCPInboxWatcher::finishRequest(const InboxRequest& request, const std::filesystem::path& file, bool approved,
                                    std::string_view mode) {
    audit(MCPAuditEntry{
        .at = sweepNow_, .key = request.key, .value = request.value, .approved = approved, .mode = std::string(mode)});
    (void)files_.remove(file);  // a failed removal finds the file again at the next sweep
}

// Each patch's completion callback recurses with the remaining ones, so the coordinator receives
// them strictly in order; an empty list calls done at once.
void MCPInboxWatcher::applyInOrder(std::vector<TuningPatch> patches, std::function<void()> done) {
    if (patches.empty()) {
        if (done) done();
        return;
    }
    TuningPatch first = std::move(patches.front());
    patches.erase(patches.begin());
    // The result is not examined: a refused patch leaves its key as it was.
    coordinator_.applyTuning(std::move(first), [self = QPointer<MCPInboxWatcher>(this), rest = std::move(patches),
                                                done = std::move(done)](const Result<Tuning, TuningError>&) mutable {
        if (self) {
            self->applyInOrder(std::move(rest), std::move(done));
        } else if (done) {
            done();  // whoever waits on the whole is never left waiting
        }
    });
}

void MCPInboxWatcher::resetAllToDefaults(std::function<void()> done) {
    std::vector<TuningPatch> patches;
    // Every tunable is patched without a value, which sets it back to its default.
    for (TuningKey key : allTuningKeys) {
        patches.push_back(TuningPatch{.key = key, .value = std::nullopt, .requestID = Uuid::random()});
    }
    applyInOrder(std::move(patches), [self = QPointer<MCPInboxWatcher>(this), done = std::move(done)] {
        // Only an entry that is in the log is announced; the held action finishes either way.
        if (self && self->audit(MCPAuditEntry{.at = self->clock_.now(),
                                              .key = "all",
                                              .value = std::nullopt,
                                              .approved = true,
                                              .mode = std::string(MCPAuditEntry::modeResetAll)})) {
            emit self->resetRecorded();
        }
        if (done) done();
    });
}

bool MCPInboxWatcher::audit(const MCPAuditEntry& entry) {
    auto line = entry.encode();
    // An entry that cannot be encoded writes nothing and counts as not logged.
    if (!line) return false;
    // One write on an append descriptor; the log is created 0600 (its folder 0700) and never through a link.
    return static_cast<bool>(files_.appendLine(auditPath_, line.value()));
}

std::vector<MCPAuditEntry> MCPInboxWatcher::recentAudit(int limit) const {
    // Reads the same file that audit appends to.
    return MCPAuditLog::recent(files_, auditPath_, limit);
}

}  // namespace ostrel
