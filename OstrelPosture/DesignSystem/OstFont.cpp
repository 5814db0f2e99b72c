#include "DesignSystem/OstFont.hpp"

#include <QFontDatabase>
#include <QStringList>

namespace ostrel {
namespace {

struct KindTraits {
    QFont::StyleHint hint;
    const char* fallbackFamily;
};

KindTraits traitsOf(OstFont::Kind kind) {
    switch (kind) {
        case OstFont::Kind::sans:
            return {QFont::SansSerif, "DejaVu Sans"};
        case OstFont::Kind::mono:
            return {QFont::Monospace, "DejaVu Sans Mono"};
        case OstFont::Kind::serif:
            return {QFont::Serif, "DejaVu Serif"};
    }
    return {QFont::AnyStyle, "DejaVu Sans"};
}

}  // namespace

QFont OstFont::face(Kind kind, const QString& family, double sizePx, QFont::Weight weight) {
    const KindTraits traits = traitsOf(kind);
    QFont font;
    QStringList families{family};
    // The embedded symbol faces draw what the three faces lack (arrows, approximately-equal, at-least, check marks,
    // the cross) at the text's size; the system's faces draw those glyphs smaller. They follow only a family that
    // is there: the first family found is the one that draws all the rest of the text.
    if (QFontDatabase::hasFamily(family)) {
        for (const char* symbols : symbolFamilies) families << QString::fromLatin1(symbols);
    }
    // DejaVu's face of the kind stands in for a missing family; DejaVu Sans closes every chain.
    families << QString::fromLatin1(traits.fallbackFamily);
    if (kind != Kind::sans) families << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    font.setStyleHint(traits.hint, QFont::PreferDefault);
    font.setFixedPitch(kind == Kind::mono);
    font.setPointSizeF(sizePx * pointsPerPixel);
    font.setWeight(weight);
    return font;
}

double OstFont::sizePx(const QFont& font) {
    return font.pointSizeF() / pointsPerPixel;
}

QFont OstFont::sans(double sizePx, QFont::Weight weight) {
    return face(Kind::sans, QString::fromLatin1(sansFamily), sizePx, weight);
}

QFont OstFont::mono(double sizePx, QFont::Weight weight) {
    return face(Kind::mono, QString::fromLatin1(monoFamily), sizePx, weight);
}

QFont OstFont::serif(double sizePx, QFont::Weight weight) {
    return face(Kind::serif, QString::fromLatin1(serifFamily), sizePx, weight);
}

QFont OstFont::tracked(QFont font, double trackingPx) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, trackingPx);
    return font;
}

const QFont& OstFont::loadHero() {
    static const QFont font = mono(44, QFont::Bold);
    return font;
}

const QFont& OstFont::loadMenu() {
    static const QFont font = mono(13, QFont::DemiBold);
    return font;
}

const QFont& OstFont::eyebrow() {
    static const QFont font = mono(12, QFont::DemiBold);
    return font;
}

const QFont& OstFont::title() {
    static const QFont font = sans(24, QFont::Bold);
    return font;
}

const QFont& OstFont::titleSm() {
    static const QFont font = sans(18, QFont::DemiBold);
    return font;
}

const QFont& OstFont::bodyLg() {
    static const QFont font = sans(18, QFont::Normal);
    return font;
}

const QFont& OstFont::body() {
    static const QFont font = sans(15.5, QFont::Normal);
    return font;
}

const QFont& OstFont::bodySm() {
    static const QFont font = sans(13.5, QFont::Normal);
    return font;
}

const QFont& OstFont::caption() {
    static const QFont font = sans(12, QFont::Normal);
    return font;
}

}  // namespace ostrel
