#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Domain/Calibration.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/Time.hpp"

// A baseline for the user who never calibrates, derived from pooled windows of ordinary posture.
namespace ostrel {

// The nearest-rank percentile `p` (0...100) of values sorted ascending, without interpolation.
// `sorted` must not be empty.
double percentile(const std::vector<double>& sorted, double p);

// The automatic profile for `cameraID` at `now`, from the windows of that camera that ended within
// the last Tuning::autoPoolDays days (future ones dropped): none unless there are at least
// Tuning::autoMinWindows of them spanning at least Tuning::autoMinSpanMin minutes. `tuning` is
// taken but every limit is a fixed constant.
std::optional<CalibrationProfile> deriveAutoBaseline(const std::vector<BaselineWindow>& windows,
                                                     const std::string& cameraID, Instant now, const Tuning& tuning);

}  // namespace ostrel
