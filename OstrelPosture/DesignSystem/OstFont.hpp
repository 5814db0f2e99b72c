#pragma once
#include <QFont>
#include <QString>

namespace ostrel {

// The three faces and the type scale. Sizes are logical pixels (the design's points at the 96-dpi reference);
// they become point sizes here and nowhere else, so text follows the desktop's font scaling and fractional
// sizes stay fractional.
struct OstFont {
    enum class Kind { sans, mono, serif };

    // Families as the embedded faces register them.
    static constexpr const char* sansFamily = "Plus Jakarta Sans";
    static constexpr const char* monoFamily = "JetBrains Mono";
    static constexpr const char* serifFamily = "Newsreader 16pt 16pt";

    static constexpr double pointsPerPixel = 0.75;

    static QFont sans(double sizePx, QFont::Weight weight);
    static QFont mono(double sizePx, QFont::Weight weight);
    static QFont serif(double sizePx, QFont::Weight weight);

    // A face of `family`; when the family is missing the font falls back by kind, to DejaVu's face of that kind,
    // which also draws the glyphs the faces lack (arrows, approximately-equal, check marks).
    static QFont face(Kind kind, const QString& family, double sizePx, QFont::Weight weight);

    // The font's size in logical pixels, the inverse of the one conversion above.
    static double sizePx(const QFont& font);

    // Type scale.
    static const QFont& loadHero();
    static const QFont& loadMenu();
    static const QFont& eyebrow();
    static const QFont& title();
    static const QFont& titleSm();
    static const QFont& bodyLg();
    static const QFont& body();
    static const QFont& bodySm();
    static const QFont& caption();

    // Letter spacing in logical pixels, added between letters as absolute spacing.
    static constexpr double trackingEyebrow = 0.96;
    static constexpr double trackingHeading = -0.48;
    static QFont tracked(QFont font, double trackingPx);
};

}  // namespace ostrel
