#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Domain/DayLedger.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// Owns the dashboard window; `window()` is the one shown last. (Placeholder: an empty window of the dashboard's
// size.)
class DashboardWindowController : public QObject {
    Q_OBJECT
public:
    explicit DashboardWindowController(QObject* parent = nullptr);

    QWidget* window() const { return window_; }

    // Builds and shows a new dashboard window for the update, the day before (if any), the streak and `now`.
    void show(const EngineUpdate& update, const std::optional<DayLedger>& yesterday, const StreakInfo& streakInfo,
              bool fixtureAnchor, Instant now);

private:
    QPointer<QWidget> window_;
};

}  // namespace ostrel
