#include "Dashboard/DashboardWindowController.hpp"

#include "App/PlaceholderWindow.hpp"
#include "Dashboard/DashboardView.hpp"

namespace ostrel {

DashboardWindowController::DashboardWindowController(QObject* parent) : QObject(parent) {}

void DashboardWindowController::show(const EngineUpdate&, const std::optional<DayLedger>&, const StreakInfo&,
                                     bool fixtureAnchor, Instant) {
    window_ = showPlaceholderWindow(QStringLiteral("Dashboard"), QSize(DashboardView::widthPx, DashboardView::heightPx),
                                    fixtureAnchor);
}

}  // namespace ostrel
