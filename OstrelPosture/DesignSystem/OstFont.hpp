#pragma once
#include <QFont>
#include <QString>
#include <array>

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
    // Embedded faces that hold the symbols the three lack, in the order they are asked for each glyph: the check
    // marks and the cross of one face, then arrows and mathematical signs.
    static constexpr std::array<const char*, 2> symbolFamilies{"Noto Sans Symbols 2", "Noto Sans Math"};

    static constexpr double pointsPerPixel = 0.75;

    static QFont sans(double sizePx, QFont::Weight weight);
    static QFont mono(double sizePx, QFont::Weight weight);
    static QFont serif(double sizePx, QFont::Weight weight);

    // A face of `family`, whose missing glyphs come from the symbol faces; when the family itself is missing the
    // font falls back by kind, to DejaVu's face of that kind.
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
