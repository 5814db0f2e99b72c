#pragma once

namespace ostrel {

// Spacings and radii in logical pixels. The scale is the token number times 4 (there is no s7, s9, s11, s13..s15).
struct OstSpacing {
    static constexpr double s1 = 4;
    static constexpr double s2 = 8;
    static constexpr double s3 = 12;
    static constexpr double s4 = 16;
    static constexpr double s5 = 20;
    static constexpr double s6 = 24;
    static constexpr double s8 = 32;
    static constexpr double s10 = 40;
    static constexpr double s12 = 48;
    static constexpr double s16 = 64;

    static constexpr double radiusXs = 4;
    static constexpr double radiusSm = 6;
    static constexpr double radiusMd = 8;
    static constexpr double radiusLg = 10;
    static constexpr double radiusXl = 14;
    static constexpr double radius2xl = 20;
    static constexpr double radius3xl = 28;
    // Larger than any view: a rounded rectangle with it is a capsule.
    static constexpr double radiusFull = 9999;

    static constexpr double popoverWidth = 340;
    static constexpr double popoverRadius = 20;
};

}  // namespace ostrel
