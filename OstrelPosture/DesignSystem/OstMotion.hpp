#pragma once
#include <QEasingCurve>
#include <string_view>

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

    // Whether the desktop asks for reduced motion, as last stored; motion stays on until an answer is stored.
    // Read on any thread.
    static bool reduceMotion();
    static void setReduceMotion(bool reduce);
    // Asks the desktop: GNOME's enable-animations through gsettings when that tool is present, else motion on.
    // Runs a process and waits up to 1 s for it, so it is called once at start, off the GUI thread.
    static bool readDesktopReduceMotion();
    // gsettings' answer for enable-animations: reduced motion only for a plain "false".
    static bool reduceMotionFromEnableAnimations(std::string_view gsettingsOutput);
};

}  // namespace ostrel
