#pragma once
#include <QString>
#include <QWidget>
#include <optional>

#include "DesignSystem/FillCircle.hpp"
#include "Domain/DayLedger.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"

class QScrollArea;

namespace ostrel {

// The dashboard page for one update, the previous stored day, the streak and a moment: a snapshot that does not
// follow later updates. Exactly 880 × 680; the sections scroll vertically inside. The calendar dates the page and
// the peak.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 880;
    static constexpr int heightPx = 680;
    static constexpr double gaugeSizePx = 84;

    DashboardView(EngineUpdate update, std::optional<DayLedger> yesterday, StreakInfo streakInfo, Instant now,
                  const Calendar& calendar = SystemCalendar::shared(), QWidget* parent = nullptr);

    // "TUE MAR 4 · 14:05": English names fixed in code, the weekday from the calendar's local date, 24-hour clock.
    static QString dateLine(Instant now, const Calendar& calendar);
    // The hero row's two gauges: the fatigue index of 100, and the share of the daily budget used (its figure can
    // pass 100 % while its disc is simply full).
    static FillCircle::Inputs fatigueGauge(const EngineUpdate& update);
    static FillCircle::Inputs budgetGauge(const EngineUpdate& update);
    // The hero card's load figure: kilograms by the one weight text, without its " kg" ending ("8.4", "10").
    static QString heroFigure(double kg);

    const EngineUpdate& update() const { return update_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The column of sections inside the scroll area.
    QWidget* page() const { return page_; }

private:
    QWidget* header();
    QWidget* heroRow();
    QWidget* heroCard();
    QWidget* gaugesCard();
    QWidget* footnote();

    EngineUpdate update_;
    std::optional<DayLedger> yesterday_;
    StreakInfo streakInfo_;
    Instant now_;
    const Calendar& calendar_;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace ostrel
