/*
 * Folds frames into the five-minute slots of the local day and turns a finished slot into a
 * Bucket5m summary. advanceBucket either continues the open bucket or closes it and starts a new
 * one. The caller passes the returned open bucket back in for the next frame.
 */
#include "Domain/Bucket.hpp"

#include <array>
#include <utility>

namespace ostrel {

Bucket5m OpenBucket::closed() const {
    Bucket5m bucket;
    bucket.startMinuteOfDay = startMinuteOfDay;
    // With no known frames, avgKg and maxKg keep Bucket5m's defaults, and the division by zero is
    // never reached.
    if (knownSamples >= 1) {
        bucket.avgKg = sumKg / knownSamples;
        bucket.maxKg = maxKg;
    }
    // In this order; a later state must have a strictly larger count to win.
    const std::array<std::pair<BucketState, int>, 4> counts{{
        {BucketState::good, good},
        {BucketState::watch, watch},
        {BucketState::heavy, heavy},
        {BucketState::unknown, unknown},
    }};
    auto dominant = counts[0];
    for (const auto& entry : counts)
        if (entry.second > dominant.second) dominant = entry;
    bucket.dominantState = dominant.first;
    bucket.samples = samples;
    return bucket;
}

BucketAdvance advanceBucket(const std::optional<OpenBucket>& open, const std::optional<PostureFrame>& frame, Instant at,
                            const Calendar& calendar) {
    // Integer division rounds down to the slot: minute 607 (10:07) gives 605.
    const int slotStart = calendar.local(at).minuteOfDay() / OpenBucket::slotMinutes * OpenBucket::slotMinutes;

    BucketAdvance result{OpenBucket{.startMinuteOfDay = slotStart}, std::nullopt};
    if (open && open->startMinuteOfDay == slotStart) {
        result.open = *open;
    } else if (open) {
        result.closed = open->closed();
    }

    OpenBucket& bucket = result.open;
    bucket.samples += 1;
    const DerivedFrame* known = frame ? frame->known() : nullptr;
    // A fold without a known frame still counts toward samples but not toward knownSamples, which
    // keeps samples = knownSamples + unknown.
    if (!known) {
        bucket.unknown += 1;
        return result;
    }
    bucket.knownSamples += 1;
    bucket.sumKg += known->loadKg;
    // A load equal to the current maximum also replaces it.
    if (!(known->loadKg < bucket.maxKg)) bucket.maxKg = known->loadKg;
    switch (known->zone) {
        case Zone::good:
            bucket.good += 1;
            break;
        case Zone::watch:
            bucket.watch += 1;
            break;
        case Zone::heavy:
            bucket.heavy += 1;
            break;
    }
    return result;
}

}  // namespace ostrel
