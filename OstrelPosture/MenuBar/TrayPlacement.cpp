/*
 * Places the status item's popup and fixture windows and decides whether the tray icon is really
 * shown, using stateless functions over rectangles. Screens and the watcher check come in as
 * arguments, so only screenGeometries reads Qt itself. fixtureWindowText turns a geometry into
 * text.
 */
#include "MenuBar/TrayPlacement.hpp"

#include <fmt/format.h>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace ostrel {
namespace {

constexpr int popupGapPx = 4;
constexpr int fixtureLeftPx = 200;
constexpr int fixtureBelowTopPx = 140;

// The area's start wins when the length exceeds the area. Start 1900 with length 340 in an area of
// 0..1920 gives 1580; with length 2000 it gives 0.
int clampStart(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

}  // namespace

QPoint popupOrigin(const QRect& anchor, const QSize& size, const QRect& screenArea) {
    const int x = anchor.center().x() - size.width() / 2;
    // QRect::bottom() is the last row inside the rectangle, hence the +1: an anchor at top 0, 24
    // high, puts the popup at y 28.
    int y = anchor.bottom() + 1 + popupGapPx;
    const bool fitsBelow = y + size.height() <= screenArea.bottom() + 1;
    const int above = anchor.top() - popupGapPx - size.height();
    // Without room above either, it stays below and the clamp lifts it back into the area.
    if (!fitsBelow && above >= screenArea.top()) y = above;
    return {clampStart(x, size.width(), screenArea.left(), screenArea.width()),
            clampStart(y, size.height(), screenArea.top(), screenArea.height())};
}

bool trayIconInstalled(bool trayExists, bool iconVisible, const QRect& iconGeometry, const QList<QRect>& screens,
                       const std::function<bool()>& watcherListsOurItem) {
    if (!trayExists || !iconVisible) return false;
    // An empty callback counts as not installed.
    if (iconGeometry.isEmpty()) return watcherListsOurItem && watcherListsOurItem();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QRect& screen) { return screen.intersects(iconGeometry); });
}

bool watcherEntriesListProcess(const QStringList& entries, qint64 pid,
                               const std::function<std::optional<qint64>(const QString&)>& ownerPid) {
    // The trailing dash keeps pid 12 from matching the names of pid 123.
    const QString ourPrefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(pid);
    return std::any_of(entries.begin(), entries.end(), [&](const QString& entry) {
        const QString busName = entry.section(QLatin1Char('/'), 0, 0);
        if (busName.isEmpty()) return false;
        // ownerPid is asked only when the prefix does not match.
        return busName.startsWith(ourPrefix) || (ownerPid && ownerPid(busName) == pid);
    });
}

QList<QRect> screenGeometries() {
    QList<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) rects.append(screen->geometry());
    return rects;
}

QRect fixtureWindowGeometry(const QSize& size, const QList<QRect>& screens) {
    const int top = screens.isEmpty() ? 0 : screens.first().top();
    return {QPoint(fixtureLeftPx, top + fixtureBelowTopPx), size};
}

std::string fixtureWindowText(const QRect& geometry) {
    return fmt::format("window at ({:.1f}, {:.1f}, {:.1f}, {:.1f})", double(geometry.x()), double(geometry.y()),
                       double(geometry.width()), double(geometry.height()));
}

}  // namespace ostrel
