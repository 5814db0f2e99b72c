/*
 * Turns a stored day ledger and fatigue state into the dashboard's figures and texts: a
 * sample-weighted average load, the healthy share, day-over-day deltas, a gap-filled five-minute
 * timeline and the peak line. Every function is static and depends only on its arguments. The
 * delta functions take figures the caller has already computed, so today's and yesterday's values
 * come from the same functions before they are compared.
 */
#include "Dashboard/DashboardPresentation.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// Negative deltas use this U+2212 minus sign rather than a hyphen; a change that is not counted as
// lower is written with "+".
constexpr std::string_view minusSign = "\u2212";
// The band around zero that counts as no change. For example, a drop of 0.04 kg is neutral and,
// since it is not "lower", it takes the "+" sign.
constexpr double loadDeltaThresholdKg = 0.05;
// The slot width: the timeline steps by it, and the end label adds it once to the last start.
constexpr int slotMin = 5;

}  // namespace

// Buckets without a load are skipped together with their samples. For example, 10 kg over 2
// samples plus 16 kg over 1 sample gives (20 + 16) / 3 = 12 kg.
std::optional<double> DashboardPresentation::averageLoadKg(const DayLedger& ledger) {
    double weightedKg = 0;
    double samples = 0;
    for (const Bucket5m& bucket : ledger.buckets) {
        if (!bucket.avgKg) continue;
        weightedKg += *bucket.avgKg * bucket.samples;
        samples += bucket.samples;
    }
    // This covers no buckets, no loaded buckets and loaded buckets with zero samples, and it keeps
    // the division below from dividing by zero.
    if (samples < 1) return std::nullopt;
    return weightedKg / samples;
}

std::optional<int> DashboardPresentation::healthyPct(const DayLedger& ledger) {
    if (ledger.monitoredSeconds < 1) return std::nullopt;
    // For example, 1800 healthy seconds of 3600 monitored gives 50. When the rounded value cannot
    // be represented, checkedRound returns nothing.
    return checkedRound<int>(static_cast<double>(ledger.healthySeconds) / ledger.monitoredSeconds * 100.0);
}

std::optional<DashboardPresentation::Delta> DashboardPresentation::loadDelta(std::optional<double> today,
                                                                             std::optional<double> yesterday) {
    if (!today || !yesterday) return std::nullopt;
    const double d = *today - *yesterday;
    const bool lower = d <= -loadDeltaThresholdKg;
    const DeltaTone tone = lower ? DeltaTone::good : (d >= loadDeltaThresholdKg ? DeltaTone::bad : DeltaTone::neutral);
    return Delta{fmt::format("{}{} kg vs yesterday", lower ? minusSign : "+", formatFixed(std::fabs(d), 1)), tone};
}

std::optional<DashboardPresentation::Delta> DashboardPresentation::heavyDelta(int todayMin,
                                                                              std::optional<int> yesterdayMin) {
    if (!yesterdayMin) return std::nullopt;
    // The subtraction is done in long long so that both the difference and its negation below fit
    // even at the ends of the int range.
    const long long d = static_cast<long long>(todayMin) - *yesterdayMin;
    const DeltaTone tone = d < 0 ? DeltaTone::good : (d > 0 ? DeltaTone::bad : DeltaTone::neutral);
    // The text shows the sign and the magnitude separately. For example, 30 minutes today against
    // 36 yesterday gives d = −6, which reads "−6 min vs yesterday" with the good tone.
    return Delta{fmt::format("{}{} min vs yesterday", d < 0 ? minusSign : "+", d < 0 ? -d : d), tone};
}

std::optional<DashboardPresentation::Timeline> DashboardPresentation::timeline(const DayLedger& ledger) {
    std::vector<Bucket5m> sorted;
    sorted.reserve(ledger.buckets.size());
    std::copy_if(ledger.buckets.begin(), ledger.buckets.end(), std::back_inserter(sorted),
                 [](const Bucket5m& b) { return b.startMinuteOfDay >= 0 && b.startMinuteOfDay <= lastSlotStartMin; });
    if (sorted.empty()) return std::nullopt;
    // The sort is stable, so buckets that share a start keep their ledger order. The map
    // assignment that follows then keeps the last of them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Bucket5m& a, const Bucket5m& b) { return a.startMinuteOfDay < b.startMinuteOfDay; });
    const int first = sorted.front().startMinuteOfDay;
    const int last = sorted.back().startMinuteOfDay;
    std::map<int, std::optional<double>> byStart;
    for (const Bucket5m& bucket : sorted) byStart[bucket.startMinuteOfDay] = bucket.avgKg;

    Timeline result;
    // One bar for each slot from first to last inclusive: starts 510 and 525 give (15 / 5) + 1 = 4
    // bars.
    result.bars.reserve(static_cast<std::size_t>((last - first) / slotMin + 1));
    // Only starts that lie a whole number of slots after the first start are looked up.
    for (int m = first; m <= last; m += slotMin) {
        const auto it = byStart.find(m);
        // A bar is absent both for a slot with no bucket and for a bucket whose avgKg is empty.
        result.bars.push_back(it == byStart.end() ? std::nullopt : it->second);
    }
    result.start = clockText(first);
    // The label shows the end of the last slot, so a last start of 1435 gives 1440, which reads
    // "24:00".
    result.end = clockText(last + slotMin);
    return result;
}

std::optional<DashboardPresentation::PeakLine> DashboardPresentation::peakLine(const FatigueState& fatigue,
                                                                               const Calendar& calendar) {
    if (!fatigue.peak) return std::nullopt;
    const LocalDateTime at = calendar.local(fatigue.peak->at);
    // The reference object is chosen from the unrounded kilograms, while the shown figure is the
    // rounded text.
    return PeakLine{formatFixed(fatigue.peak->kg, 1), referenceObjectForKg(fatigue.peak->kg),
                    fmt::format("{:02}:{:02}", at.hour, at.minute)};
}

std::string DashboardPresentation::clockText(int minuteOfDay) {
    // For example, 510 gives "08:30". No value is wrapped at 24 hours.
    return fmt::format("{:02}:{:02}", minuteOfDay / 60, minuteOfDay % 60);
}

}  // namespace ostrel
