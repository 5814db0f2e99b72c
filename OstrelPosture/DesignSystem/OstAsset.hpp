#pragma once
#include <QImage>
#include <QSizeF>
#include <optional>
#include <string>

namespace ostrel {

// The posture illustrations: a side view whose neck leans forward by 0, 5, 10, 15, 20 or 25 degrees.
struct OstAsset {
    // "pose_00" .. "pose_25" for the step nearest to the tilt (the tilt over 5 rounded half away from zero, clamped to
    // 0...25); a tilt that is not a finite number has no image.
    static std::optional<std::string> poseName(double tiltDeg);

    // That image drawn to fit `sizePx` (aspect kept, centred) on transparency; null when the tilt has none.
    static QImage pose(double tiltDeg, QSizeF sizePx, double devicePixelRatio = 1.0);
};

}  // namespace ostrel
