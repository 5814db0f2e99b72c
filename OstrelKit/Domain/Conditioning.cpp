#include "Domain/Conditioning.hpp"

#include <algorithm>
#include <cmath>

#include "Domain/Tuning.hpp"

namespace ostrel {

double fuseConfidence(double uncertainty, bool presence, int /*framesInWindow*/) {
    if (!presence || !std::isfinite(uncertainty)) return 0;
    return std::clamp(1 - uncertainty, 0.0, 1.0);
}

EMAState nextEMA(const EMAState& state, double sample, Instant at, double halfLifeS) {
    if (!std::isfinite(sample)) return state;
    if (!state.value || !state.updatedAt) return EMAState{sample, at};
    double dtS = secondsBetween(*state.updatedAt, at);
    if (std::isnan(dtS)) dtS = 0;
    double kept = std::exp2(-std::max(dtS, 0.0) / halfLifeS);
    // Only a half-life outside its range could make this NaN (0 / 0); keep the old value then.
    if (std::isnan(kept)) kept = 1;
    const double old = *state.value;
    return EMAState{old + (sample - old) * (1 - kept), at};
}

namespace {

// A known frame reported as unknown while the recovery gate runs; it keeps its own confidence.
PostureFrame heldBack(const DerivedFrame& known) {
    return {UnknownFrame{UnknownReason::lowConfidence, known.confidence, known.presence, known.timestamp}};
}

}  // namespace

std::pair<RecoveryGateState, PostureFrame> stabilizeRecovery(const RecoveryGateState& state,
                                                             const PostureFrame& frame) {
    const DerivedFrame* known = frame.known();
    if (!known) return {RecoveryGateState{}, frame};
    if (!state.stableSince) return {RecoveryGateState{known->timestamp}, heldBack(*known)};
    // A span counts as elapsed at its limit; one that is not a number never does.
    const double stableS = secondsBetween(*state.stableSince, known->timestamp);
    if (stableS >= Tuning::unknownRecoveryS) return {state, frame};
    return {state, heldBack(*known)};
}

std::pair<DisplayHoldState, PostureFrame> holdDisplay(const DisplayHoldState& state, const PostureFrame& raw,
                                                      double holdS) {
    if (const DerivedFrame* known = raw.known()) return {DisplayHoldState{std::nullopt, *known}, raw};
    if (!state.lastKnown) return {state, raw};
    const Instant since = state.unknownSince.value_or(raw.timestamp());
    const DisplayHoldState next{since, state.lastKnown};
    // A difference that is not a number counts as expired.
    if (secondsBetween(since, raw.timestamp()) < holdS) return {next, PostureFrame{*state.lastKnown}};
    return {next, raw};
}

}  // namespace ostrel
