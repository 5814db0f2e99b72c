/*
 * Folds presence samples one at a time into a debounced state, turning a run of misses into a
 * single away event and the next hit into a return event.
 */
#include "Domain/Presence.hpp"

namespace ostrel {

std::pair<PresenceState, std::optional<RunEvent>> reducePresence(const PresenceState& state,
                                                                 const PresenceSample& sample, Instant now,
                                                                 const Tuning& /*tuning*/) {
    // A hit restarts the state from scratch, dropping the miss count and absence start. It reports
    // a return only if an away was reported.
    if (sample.present) {
        std::optional<RunEvent> event;
        if (state.awayNotified) event = RunEvent{RunEvent::PresenceRegained{}};
        return {PresenceState::startingAt(sample.sampledAt), event};
    }

    PresenceState next = state;
    next.consecutiveMisses = state.consecutiveMisses + 1;
    // The absence is dated from its first miss, not from the miss that made it count.
    const Instant since = state.absentSince.value_or(sample.sampledAt);
    next.absentSince = since;
    if (next.consecutiveMisses >= Tuning::presenceAbsentMisses) next.present = false;
    next.lastSampleAt = sample.sampledAt;

    std::optional<RunEvent> event;
    // awayNotified allows only one away event per absence. The wait runs from the first miss to
    // `now`, not to this sample's time.
    if (!next.present && !state.awayNotified && secondsBetween(since, now) >= Tuning::awayAfterS) {
        event = RunEvent{RunEvent::PresenceLost{since}};
        next.awayNotified = true;
    }
    return {next, event};
}

}  // namespace ostrel
