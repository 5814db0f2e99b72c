#include "Dashboard/DashboardView.hpp"

namespace ostrel {

DashboardView::DashboardView(EngineUpdate update, std::optional<DayLedger> yesterday, StreakInfo streakInfo,
                             Instant now, QWidget* parent)
    : QWidget(parent),
      update_(std::move(update)),
      yesterday_(std::move(yesterday)),
      streakInfo_(std::move(streakInfo)),
      now_(now) {
    setFixedSize(widthPx, heightPx);
}

}  // namespace ostrel
