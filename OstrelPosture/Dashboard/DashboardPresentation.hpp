#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Domain/DayLedger.hpp"
#include "Domain/LoadModel.hpp"
#include "Foundation/Calendar.hpp"

namespace ostrel {

// Whether a day-over-day change is good news, bad news or neither.
enum class DeltaTone { good, bad, neutral };

// The rules that turn a stored day into the dashboard's figures. Pure and stateless; texts are written without
// localisation (a point as the decimal separator, U+2212 for a negative change).
struct DashboardPresentation {
    // A change against the previous stored day, written out, with its tone.
    struct Delta {
        std::string text;
        DeltaTone tone = DeltaTone::neutral;
        bool operator==(const Delta&) const = default;
    };

    // The day in five-minute slots from its first bucket to its last; an absent bar is a slot without a bucket
    // or without a load.
    struct Timeline {
        std::vector<std::optional<double>> bars;
        std::string start;  // "08:30"
        std::string end;    // the end of the last slot, "24:00" at most
        bool operator==(const Timeline&) const = default;
    };

    // The day's heaviest moment.
    struct PeakLine {
        std::string kg;                                         // "%.1f"
        ReferenceObject object = ReferenceObject::bowlingBall;  // of the unrounded kilograms
        std::string at;                                         // "HH:mm" on a 24-hour clock in the calendar's zone
        bool operator==(const PeakLine&) const = default;
    };

    static constexpr int lastSlotStartMin = 1435;

    // Sample-weighted mean of the buckets with a load; nothing when no sample carries a load.
    static std::optional<double> averageLoadKg(const DayLedger& ledger);
    // Healthy share of the monitored time, rounded half away from zero; nothing without a monitored second.
    static std::optional<int> healthyPct(const DayLedger& ledger);
    // "−1.0 kg vs yesterday": good at or below −0.05 kg, bad at or above +0.05 kg, neutral between.
    static std::optional<Delta> loadDelta(std::optional<double> today, std::optional<double> yesterday);
    // "+6 min vs yesterday": good when fewer minutes, bad when more, neutral when equal.
    static std::optional<Delta> heavyDelta(int todayMin, std::optional<int> yesterdayMin);
    // Buckets whose start lies outside the day (0...1435) are left out, so a damaged day file cannot ask for
    // more slots than a day has.
    static std::optional<Timeline> timeline(const DayLedger& ledger);
    static std::optional<PeakLine> peakLine(const FatigueState& fatigue, const Calendar& calendar);

    // "%02d:%02d" of a minute of the day (1440 reads "24:00").
    static std::string clockText(int minuteOfDay);
};

}  // namespace ostrel
