/*
 * Builds the inputs for the fatigue and daily-budget fill gauges from a FatigueState and the shown
 * posture frame. The value sets the fill, a rounded figure goes in the centre, and the shown
 * frame's zone picks the colour, with sand200 when no zone is known. Non-finite numbers fall back
 * to an empty fill and a dash.
 */
#include "DesignSystem/DayGauges.hpp"

#include <algorithm>
#include <cmath>

#include "DesignSystem/OstColor.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

std::optional<Zone> DayGauges::shownZone(const std::optional<PostureFrame>& shown) {
    // A missing frame and a frame whose known() is empty both give no zone.
    if (!shown || !shown->known()) return std::nullopt;
    return shown->known()->zone;
}

QColor DayGauges::fatigueColour(std::optional<Zone> zone) {
    if (!zone) return OstColor::sand200;
    switch (*zone) {
        case Zone::good:
            return OstColor::brand200;
        case Zone::watch:
            return OstColor::sun300;
        case Zone::heavy:
            break;
    }
    // Heavy breaks out to this shared return, which also serves any zone value not listed in the
    // switch.
    return OstColor::clay400;
}

QColor DayGauges::budgetColour(std::optional<Zone> zone, double ratio) {
    if (!zone) return OstColor::sand200;
    // A ratio of exactly 1.0 still counts as within budget; only values above it turn clay.
    return ratio > 1.0 ? OstColor::clay400 : OstColor::lime300;
}

QString DayGauges::roundedFigure(double value) {
    const auto rounded = checkedRound<std::int64_t>(value);
    // When checkedRound yields nothing, the figure reads as a dash instead of a number.
    return rounded ? QString::number(*rounded) : QStringLiteral("—");
}

FillCircle::Inputs DayGauges::fatigue(const FatigueState& day, const std::optional<PostureFrame>& shown,
                                      double sizePx) {
    const double fatigue = day.fatigue;
    // Fatigue 62.4 fills 0.624 and reads "62"; a value above 100 gives a value over 1, which
    // FillCircle clamps when drawing.
    return {.value = std::isfinite(fatigue) ? fatigue / 100.0 : 0.0,
            .center = roundedFigure(fatigue),
            .sub = QStringLiteral("of 100"),
            .label = QStringLiteral("Fatigue"),
            .color = fatigueColour(shownZone(shown)),
            .sizePx = sizePx};
}

FillCircle::Inputs DayGauges::budget(const FatigueState& day, const std::optional<PostureFrame>& shown, double sizePx) {
    const double ratio = day.dailyLoadRatio;
    const bool finite = std::isfinite(ratio);
    // A ratio of 1.37 fills the disc completely but still reads "137%" and takes clay400.
    return {.value = finite ? std::min(ratio, 1.0) : 0.0,
            .center = finite ? roundedFigure(ratio * 100.0) + QLatin1Char('%') : QStringLiteral("—"),
            .sub = QStringLiteral("used"),
            .label = QStringLiteral("Daily budget"),
            .color = budgetColour(shownZone(shown), ratio),
            .sizePx = sizePx};
}

QString DayGauges::kgFigure(double kg) {
    std::string text = displayWeight(kg, WeightUnit::kg);
    constexpr std::string_view ending = " kg";
    // Strips displayWeight's trailing " kg", so "8.7 kg" becomes "8.7"; text without that ending
    // is kept whole.
    if (text.ends_with(ending)) text.resize(text.size() - ending.size());
    return QString::fromStdString(text);
}

}  // namespace ostrel
