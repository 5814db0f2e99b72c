#pragma once
#include <QEasingCurve>

namespace ostrel {

// A timing curve with its duration.
struct OstAnimation {
    QEasingCurve curve;
    double durationS = 0;
};

// Animation timings. The curves are cubic Bézier splines; `spring`'s first control point lies above 1, so the value
// overshoots and settles (a timing curve, not a physical spring).
struct OstMotion {
    static constexpr double fast = 0.12;
    static constexpr double base = 0.18;
    static constexpr double slow = 0.28;
    static constexpr double slower = 0.48;
    static constexpr double breathe = 10.0;
    static constexpr double stagger = 0.055;
    static constexpr double riseOffset = 14;
    static constexpr double pressScale = 0.985;

    static const OstAnimation& easeOut();
    static const OstAnimation& easeInOut();
    static const OstAnimation& spring();
};

}  // namespace ostrel
