/*
 * Derives an automatic calibration profile from recent per-window median angles of a single
 * camera. First it keeps the windows that match the camera, fall inside the recent pool and have
 * finite angles. It then requires enough of them, spread over a long enough time. Finally it sorts
 * each angle series and reads nearest-rank percentiles from it.
 */
#include "Domain/AutoBaseline.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/Numbers.hpp"

namespace ostrel {

double percentile(const std::vector<double>& sorted, double p) {
    const auto n = static_cast<std::int64_t>(sorted.size());
    // Example: with n = 5 and p = 50, rank = ceil(2.5) = 3 and index 2, which is the third
    // smallest value. With p = 0 the rank is 0, and the clamp below lifts index -1 to 0.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(n));
    const std::int64_t index = std::clamp<std::int64_t>(clampedTrunc<std::int64_t>(rank) - 1, 0, n - 1);
    return sorted[static_cast<std::size_t>(index)];
}

std::optional<CalibrationProfile> deriveAutoBaseline(const std::vector<BaselineWindow>& windows,
                                                     const std::string& cameraID, Instant now,
                                                     const Tuning& /*tuning*/) {
    constexpr double poolAgeS = Tuning::autoPoolDays * 86'400.0;
    constexpr double minSpanS = Tuning::autoMinSpanMin * 60.0;

    // These pointers point into `windows` and are only used inside this call.
    std::vector<const BaselineWindow*> kept;
    for (const auto& window : windows) {
        const double ageS = secondsBetween(window.endedAt, now);
        // Within the last days, both ends included; windows from the future are dropped like old ones.
        const bool recent = ageS >= 0 && ageS <= poolAgeS;
        // Angles that are not numbers cannot be ranked; such a window never counts.
        const bool finite = std::isfinite(window.medianNf) && std::isfinite(window.medianTorsoPitchDeg);
        if (window.cameraID == cameraID && recent && finite) kept.push_back(&window);
    }
    if (kept.size() < static_cast<std::size_t>(Tuning::autoMinWindows)) return std::nullopt;

    const auto [earliest, latest] = std::ranges::minmax(kept, {}, [](const BaselineWindow* w) { return w->endedAt; });
    // Enough windows that all ended within a short time still give no profile; the span is
    // measured from the earliest to the latest end time among the kept windows.
    if (secondsBetween(earliest->endedAt, latest->endedAt) < minSpanS) return std::nullopt;

    std::vector<double> nfDegs, torsoDegs;
    for (const auto* window : kept) {
        nfDegs.push_back(window->medianNf);
        torsoDegs.push_back(window->medianTorsoPitchDeg);
    }
    std::ranges::sort(nfDegs);
    std::ranges::sort(torsoDegs);

    CalibrationProfile profile;
    profile.source = BaselineSource::auto_;
    // Both the baseline and the slouch reference come from the same sorted neck series, taken at
    // two different percentiles. The torso pitch uses the median.
    profile.baselineNfDeg = percentile(nfDegs, Tuning::autoBaselinePct);
    profile.baselineTorsoPitchDeg = percentile(torsoDegs, 50);
    profile.slouch = SlouchSample{percentile(nfDegs, Tuning::autoSlouchPct), now};
    profile.calibratedAt = now;
    profile.cameraID = cameraID;
    return profile;
}

}  // namespace ostrel
