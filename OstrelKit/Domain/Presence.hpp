#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "Domain/RunConditions.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/RawNames.hpp"
#include "Foundation/Time.hpp"

// Debouncing of the presence detector's answers into absence and return events.
namespace ostrel {

// Which check of the presence detector produced an answer.
enum class PresenceDetectorKind { face, humanBody, brightnessGuard };

// Written as text by its case name.
template <>
struct RawNames<PresenceDetectorKind> {
    static constexpr std::array<std::pair<PresenceDetectorKind, std::string_view>, 3> table{{
        {PresenceDetectorKind::face, "face"},
        {PresenceDetectorKind::humanBody, "humanBody"},
        {PresenceDetectorKind::brightnessGuard, "brightnessGuard"},
    }};
};

struct PresenceSample {
    bool present = false;
    PresenceDetectorKind kind = PresenceDetectorKind::face;
    double confidence = 0;
    Instant sampledAt{};  // capture time of the frame that was examined

    bool operator==(const PresenceSample&) const = default;
};

struct PresenceState {
    bool present = true;  // debounced
    int consecutiveMisses = 0;
    std::optional<Instant> absentSince{};  // first miss of the current run of misses
    bool awayNotified = false;             // presenceLost was emitted for the current absence
    Instant lastSampleAt{};

    // The state the first sample is reduced from: present, no misses, nothing notified.
    static PresenceState startingAt(Instant sampledAt) { return PresenceState{.lastSampleAt = sampledAt}; }

    bool operator==(const PresenceState&) const = default;
};

// Takes one sample in. The person counts as gone after Tuning::presenceAbsentMisses misses in a
// row; `presenceLost` (dated from the first miss) is emitted once the absence has lasted
// Tuning::awayAfterS by `now`, and `presenceRegained` on the first hit after a reported absence.
// `tuning` is taken but not read; the sample's kind and confidence do not enter the rule.
std::pair<PresenceState, std::optional<RunEvent>> reducePresence(const PresenceState& state,
                                                                 const PresenceSample& sample, Instant now,
                                                                 const Tuning& tuning);

}  // namespace ostrel
