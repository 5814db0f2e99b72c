#pragma once
#include <QColor>
#include <QString>
#include <optional>

#include "DesignSystem/FillCircle.hpp"
#include "Domain/Fatigue.hpp"
#include "Domain/LoadModel.hpp"
#include "Domain/PostureFrame.hpp"

namespace ostrel {

// The day's two fill gauges as the popover and the dashboard show them, and the bare kilogram figure beside them.
// A figure that is not a finite number reads "—" over the bare track, so a damaged value never fails a face.
struct DayGauges {
    // The zone of the shown frame when it is known; nothing for an unknown or missing frame.
    static std::optional<Zone> shownZone(const std::optional<PostureFrame>& shown);

    // Good brand200, watch sun300, heavy clay400, no zone sand200.
    static QColor fatigueColour(std::optional<Zone> zone);
    // No zone sand200; otherwise clay400 once the budget is spent (a ratio above 1), else lime300.
    static QColor budgetColour(std::optional<Zone> zone, double ratio);

    // Fatigue of 100: fills fatigue / 100, the rounded index over "of 100".
    static FillCircle::Inputs fatigue(const FatigueState& day, const std::optional<PostureFrame>& shown, double sizePx);
    // Share of the daily budget: fills at most completely, the rounded percentage (not capped) over "used".
    static FillCircle::Inputs budget(const FatigueState& day, const std::optional<PostureFrame>& shown, double sizePx);

    // The load without its unit, always in kilograms: "8.7", "9", "12".
    static QString kgFigure(double kg);
    // A whole number rounded half away from zero, or "—".
    static QString roundedFigure(double value);
};

}  // namespace ostrel
