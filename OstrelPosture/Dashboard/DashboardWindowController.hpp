#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

#include "Domain/DayLedger.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// Owns the dashboard window; `window()` is the one shown last. There is one dashboard window: every show closes
// the earlier one and opens a new one with the figures of that moment, so no stale dashboard stays open.
class DashboardWindowController : public QObject {
    Q_OBJECT
public:
    // Distances of the screenshot placement from the first screen's left and top edges.
    static constexpr int fixtureLeftPx = 200;
    static constexpr int fixtureTopPx = 140;

    explicit DashboardWindowController(const Calendar& calendar = SystemCalendar::shared(), QObject* parent = nullptr);
    ~DashboardWindowController() override;

    QWidget* window() const { return window_; }

    // Builds and shows a new dashboard window for the update, the previous stored day (if any), the streak and
    // `now`: a decorated, fixed 880 × 680 window titled "Dashboard", centred on the primary screen, or with
    // `fixtureAnchor` at the screenshot place and kept on top. It is raised and activated.
    void show(const EngineUpdate& update, const std::optional<DayLedger>& yesterday, const StreakInfo& streakInfo,
              bool fixtureAnchor, Instant now);

    // New figures in the window shown last, where it stands and without raising it; nothing once it was closed.
    void refresh(const EngineUpdate& update, const std::optional<DayLedger>& yesterday, const StreakInfo& streakInfo,
                 Instant now);

    // Where a window of `size` goes: centred in `primary`, or with `fixtureAnchor` 200 in from the first screen's
    // left edge and 140 down from its top (at 200, 140 when there is no screen).
    static QPoint placement(QSize size, bool fixtureAnchor, const std::optional<QRect>& firstScreen,
                            const std::optional<QRect>& primary);

private:
    // The page for these figures, hosted over the whole of `window`.
    void host(QWidget* window, const EngineUpdate& update, const std::optional<DayLedger>& yesterday,
              const StreakInfo& streakInfo, Instant now);

    const Calendar& calendar_;
    QPointer<QWidget> window_;
};

}  // namespace ostrel
