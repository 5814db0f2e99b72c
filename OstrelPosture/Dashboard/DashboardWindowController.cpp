/*
 * Keeps at most one dashboard window alive. show replaces any earlier window with a new top-level
 * widget, while refresh swaps only the hosted page inside the current one. Both go through host,
 * which wraps a fresh DashboardView, dated by the stored calendar, in a CardHostingView that fills
 * the window. A QPointer holds the window, so it reads null once Qt deletes it.
 */
#include "Dashboard/DashboardWindowController.hpp"

#include <QGuiApplication>
#include <QScreen>

#include "Dashboard/DashboardView.hpp"
#include "DesignSystem/CardHostingView.hpp"
#include "DesignSystem/WindowPresentation.hpp"

namespace ostrel {

DashboardWindowController::DashboardWindowController(const Calendar& calendar, QObject* parent)
    : QObject(parent), calendar_(calendar) {}

DashboardWindowController::~DashboardWindowController() {
    delete window_.data();
}

QPoint DashboardWindowController::placement(QSize size, bool fixtureAnchor, const std::optional<QRect>& firstScreen,
                                            const std::optional<QRect>& primary) {
    if (fixtureAnchor) {
        const QPoint origin = firstScreen ? firstScreen->topLeft() : QPoint();
        // Example: a first screen at (1920, 0) gives (2120, 140); with no screen the origin is (0,
        // 0).
        return origin + QPoint(fixtureLeftPx, fixtureTopPx);
    }
    // With no primary screen the window goes to (0, 0).
    if (!primary) return {};
    QRect frame(QPoint(), size);
    // Example: an 880 × 680 frame centred in a 1920 × 1040 area at the origin lands at (520, 180).
    frame.moveCenter(primary->center());
    return frame.topLeft();
}

void DashboardWindowController::show(const EngineUpdate& update, const std::optional<DayLedger>& yesterday,
                                     const StreakInfo& streakInfo, bool fixtureAnchor, Instant now) {
    // One dashboard window: the earlier one goes away with its old figures.
    if (window_) {
        window_->close();
        // deleteLater frees the old window once control returns to the event loop; window_ keeps
        // pointing at it until the new window is stored below.
        window_->deleteLater();
    }
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (fixtureAnchor) flags |= Qt::WindowStaysOnTopHint;
    auto* window = new QWidget(nullptr, flags);
    window->setObjectName(QStringLiteral("dashboardWindow"));
    window->setWindowTitle(QStringLiteral("Dashboard"));
    host(window, update, yesterday, streakInfo, now);
    const QSize size(DashboardView::widthPx, DashboardView::heightPx);
    window->setFixedSize(size);

    const QList<QScreen*> screens = QGuiApplication::screens();
    const std::optional<QRect> first =
        screens.isEmpty() ? std::nullopt : std::optional<QRect>(screens.first()->geometry());
    QScreen* primaryScreen = QGuiApplication::primaryScreen();
    const std::optional<QRect> primary =
        primaryScreen ? std::optional<QRect>(primaryScreen->availableGeometry()) : std::nullopt;
    window->move(placement(size, fixtureAnchor, first, primary));
    closeOnEscape(*window);

    presentWindow(*window);
    window_ = window;
}

void DashboardWindowController::refresh(const EngineUpdate& update, const std::optional<DayLedger>& yesterday,
                                        const StreakInfo& streakInfo, Instant now) {
    // A window that is still held but closed and hidden is skipped, just like a deleted one.
    if (!window_ || !window_->isVisible()) return;
    // Only the hosting view that is a direct child is removed; when none is found, deleting null
    // does nothing.
    delete window_->findChild<CardHostingView*>(QString(), Qt::FindDirectChildrenOnly);
    host(window_, update, yesterday, streakInfo, now);
}

void DashboardWindowController::host(QWidget* window, const EngineUpdate& update,
                                     const std::optional<DayLedger>& yesterday, const StreakInfo& streakInfo,
                                     Instant now) {
    auto* view = new DashboardView(update, yesterday, streakInfo, now, calendar_);
    // The hosting view becomes the window's child, so it goes with the window or with the next
    // refresh.
    auto* hosting = new CardHostingView(view, window);
    hosting->setGeometry(0, 0, DashboardView::widthPx, DashboardView::heightPx);
    // Moving into the window drops the focus the page took for its scroll keys; it takes it again here.
    view->scrollArea()->setFocus(Qt::OtherFocusReason);
    // A child put into a window already on screen stays hidden until it is shown.
    if (window->isVisible()) hosting->show();
}

}  // namespace ostrel
