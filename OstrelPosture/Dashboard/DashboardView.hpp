#pragma once
#include <QWidget>
#include <optional>

#include "Domain/DayLedger.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// The dashboard page for one update; it does not follow later updates. (Placeholder: an empty page.)
class DashboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 880;
    static constexpr int heightPx = 680;

    DashboardView(EngineUpdate update, std::optional<DayLedger> yesterday, StreakInfo streakInfo, Instant now,
                  QWidget* parent = nullptr);

private:
    EngineUpdate update_;
    std::optional<DayLedger> yesterday_;
    StreakInfo streakInfo_;
    Instant now_;
};

}  // namespace ostrel
