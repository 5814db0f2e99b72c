#pragma once
#include <QColor>
#include <QString>
#include <array>
#include <optional>

#include "Dashboard/DashboardComponents.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Domain/DayLedger.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Calendar.hpp"

class QWidget;

namespace ostrel {

// The day sections of the dashboard page: the peak block, the timeline card, the stat row and the scale card, with
// the values they show chosen by plain functions of the update, the previous stored day and the streak. Every
// weight here is in kilograms, whatever unit the user chose.
struct DashboardSections {
    static constexpr double timelineMaxKg = 27;
    static constexpr double timelineMinKg = 5.4;
    static constexpr double fallbackKg = 12.0;

    // The five stat cards, in order: average load, time heavy, healthy posture, nudges · unloads, streak.
    static std::array<StatCard::Inputs, 5> statCards(const EngineUpdate& update,
                                                     const std::optional<DayLedger>& yesterday,
                                                     const StreakInfo& streakInfo);
    // The load of the shown frame when it is known, else today's average load, else 12 kg.
    static double currentKg(const EngineUpdate& update);
    // By the shown frame's zone; neutral sand when the frame is unknown or absent.
    static QColor fatigueColor(const EngineUpdate& update);
    // Clay once the day's budget is spent (a ratio above 1), else lime; neutral sand without a known frame.
    static QColor budgetColor(const EngineUpdate& update);

    static QWidget* peakBlock(const FatigueState& fatigue, const Calendar& calendar);
    static QWidget* timelineCard(const DayLedger& today);
    static QWidget* legend(const QColor& colour, const QString& label);
    static QWidget* statRow(const EngineUpdate& update, const std::optional<DayLedger>& yesterday,
                            const StreakInfo& streakInfo);
    static QWidget* scaleCard(double kg);
};

// The trends teaser: a fixed sample series drawn blurred under a lock, and three fixed sample tiles. It reads none
// of the page's inputs.
struct DashboardTrends {
    // 28 values: 8 + (7 × position) mod 11.
    static std::vector<std::optional<double>> trendPlaceholder();
    static QWidget* trendsLocked();
    static QWidget* insight(const QString& title, const QString& body);
};

}  // namespace ostrel
