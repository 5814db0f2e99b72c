#pragma once
#include <optional>

#include "Domain/DayLedger.hpp"
#include "Domain/PostureFrame.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"

// The five-minute slots of the local day: the bucket being filled and the fold of frames into it.
namespace ostrel {

// The bucket being filled; OpenBucket{.startMinuteOfDay = m} has nothing folded in yet.
// Invariants: knownSamples = good + watch + heavy; samples = knownSamples + unknown.
struct OpenBucket {
    static constexpr int slotMinutes = 5;

    int startMinuteOfDay = 0;  // first minute of the slot from local midnight; a multiple of 5
    double sumKg = 0;          // loads of the known frames folded in
    double maxKg = 0;          // largest of them; 0 while there is none
    int knownSamples = 0;
    int samples = 0;  // all frames folded in, known or not
    int good = 0;
    int watch = 0;
    int heavy = 0;
    int unknown = 0;  // folds without a known frame (no frame, or an unknown one)

    // The closed form: averages only over known frames; the dominant state is the largest count among
    // good, watch, heavy and unknown, ties going to the earlier of them (all zero gives good).
    Bucket5m closed() const;

    bool operator==(const OpenBucket&) const = default;
};

struct BucketAdvance {
    OpenBucket open;
    std::optional<Bucket5m> closed;  // the bucket a frame in another slot closed

    bool operator==(const BucketAdvance&) const = default;
};

// Folds one processed frame (absent when the step produced none) at its local slot of `at`. A frame in
// any slot other than the open bucket's, earlier or later, closes that bucket and starts a new one;
// slots without frames never appear. The slot is a minute of the day only: closing the open bucket at a
// day change is the caller's job.
BucketAdvance advanceBucket(const std::optional<OpenBucket>& open, const std::optional<PostureFrame>& frame, Instant at,
                            const Calendar& calendar);

}  // namespace ostrel
