/*
 * Decides at start-up whether old days are deleted, from two reads of the settings file on the
 * worker. start posts the first read, then schedules readAgain `settle` later; readAgain settles
 * the two reads, compares them with the record, records what held and then keeps every day or
 * prunes. The State sits in a shared_ptr that each posted task copies, so it lives as long as the
 * worker's queued work needs it. The atomic gaveWay is checked before each step and by the
 * deletion's goOn; recordChosenKeepPeriod is the separate path for a period chosen in Settings.
 */
#include "App/StartupRetention.hpp"

#include <atomic>
#include <variant>

#include <fmt/format.h>

#include "Foundation/Result.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

namespace {

// Records `held`; the line to say when that fails.
std::optional<std::string> keepRecorded(KeepPeriodRecord& record, const KeepPeriodHeld& held) {
    const auto kept = record.keep(held);
    if (kept) return std::nullopt;
    return fmt::format("the keep period {} cannot be recorded in {} ({}), so the next launch deletes no old day",
                       describe(held.found, held.floor), record.file().string(), kept.error().message);
}

std::string deletedText(int removed) {
    return fmt::format("deleted {} old {}", removed, removed == 1 ? "day" : "days");
}

}  // namespace

struct StartupRetention::State {
    Parts parts;
    std::chrono::milliseconds settle;
    std::atomic<bool> gaveWay = false;
    bool started = false;

    // On the worker, `settle` after the launch's read: reads again, and deletes by what has held.
    void readAgain(const KeepPeriodLook& launch) {
        if (gaveWay) return;
        const KeepPeriodLook again = parts.look();
        const auto settled = settledKeepPeriod(launch, again);
        // When the two reads settle on keeping every day, nothing is recorded and nothing is
        // deleted.
        if (const auto* keep = std::get_if<KeepEveryDay>(&settled)) {
            keepEveryDay(*keep);
            return;
        }
        const auto& found = std::get<KeepPeriodFound>(settled);
        const auto last = parts.record.last();
        // A choice made meanwhile was recorded after this, on the same worker.
        if (gaveWay) return;
        const auto decision = startupDeletion(found, again.installedAt, last, parts.clock.now(), parts.calendar);
        // The record is written before any deletion, so the next launch sees it even when pruning
        // fails or gives way.
        if (decision.record) {
            if (auto unrecorded = keepRecorded(parts.record, *decision.record)) parts.say(*unrecorded);
        }
        std::visit(overloaded{[&](const KeepEveryDay& keep) { keepEveryDay(keep); },
                              [&](const DeleteOldDays& deletion) { prune(deletion); }},
                   decision.step);
    }

    void keepEveryDay(const KeepEveryDay& keep) {
        // An empty line is never said; a non-empty one only when the wait would keep at least one
        // stored day.
        if (!keep.line.empty() && holdsBackADay(keep)) parts.say(keep.line);
        parts.outcome("kept every day");
    }

    // Whether the wait keeps a stored day its deletion would remove; where the days cannot be listed, it may.
    bool holdsBackADay(const KeepEveryDay& keep) const {
        if (!keep.waitsFor) return true;
        const auto days =
            parts.days->daysRetentionWouldRemove(keep.waitsFor->policy, parts.clock.now(), keep.waitsFor->keepBefore);
        // A failed listing counts as holding back a day, just like a non-empty list.
        return !days || !days.value().empty();
    }

    void prune(const DeleteOldDays& deletion) {
        const auto pruned = parts.days->applyRetention(
            deletion.policy, parts.clock.now(),
            {.keepBefore = deletion.keepBefore, .goOn = [this] { return !gaveWay.load(); }});
        if (!pruned) {
            parts.outcome("deleting old days failed");
            return;
        }
        // heldBack above zero means keepBefore spared some days, so the wait is explained.
        if (pruned.value().heldBack > 0) parts.say(olderThanSettingsWait(*deletion.keepBefore));
        // Example: removed 1 gives "deleted 1 old day", 3 gives "deleted 3 old days"; a stopped
        // deletion reports "gave way" instead.
        parts.outcome(pruned.value().stopped ? "gave way" : deletedText(pruned.value().removed));
    }
};

StartupRetention::StartupRetention(Parts parts, std::chrono::milliseconds settle)
    : state_(std::make_shared<State>(std::move(parts), settle)) {}

void StartupRetention::start() {
    // Only the window's thread touches `started`, so a plain bool is enough; a second call does
    // nothing.
    if (state_->started) return;
    state_->started = true;
    state_->parts.worker.post([state = state_] {
        if (state->gaveWay) return;
        KeepPeriodLook launch = state->parts.look();
        // The settle time goes over as seconds in a double: 1500 ms becomes 1.5.
        state->parts.worker.postAfter(std::chrono::duration<double>(state->settle).count(),
                                      [state, launch = std::move(launch)] { state->readAgain(launch); });
    });
}

void StartupRetention::giveWay() {
    state_->gaveWay = true;
}

void recordChosenKeepPeriod(KeepPeriodRecord& record, WriterCopies& copies, RetentionPolicy chosen, Instant now,
                            const std::function<void(const std::string&)>& say) {
    // The latest clock read stays, never lowered by a clock set back.
    const Instant latest = heldFrom(record.last(), now);
    // A choice has no floor; since and latestClock are both the held clock read.
    const KeepPeriodHeld held{.found = KeepPeriodFound::chosen(chosen),
                              .floor = std::nullopt,
                              .since = latest,
                              .chosenInProgram = true,
                              .latestClock = latest};
    if (auto unrecorded = keepRecorded(record, held)) say(*unrecorded);
    // The copies are marked even when recording failed; each failure says its own line.
    if (const auto marked = copies.keepPeriodChosen(); !marked) {
        say(fmt::format("the keep period chosen cannot be noted in {} ({}), so the copies of the settings file kept "
                        "for other processes' writes still hold back deleting old days",
                        copies.file().string(), marked.error().message));
    }
}

}  // namespace ostrel
