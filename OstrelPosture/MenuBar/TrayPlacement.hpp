#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

// Where the status item's windows go and whether the item is really in a tray: pure rules over rectangles in Qt's
// top-left desktop coordinates.
namespace ostrel {

// The popup's top-left corner for an anchor (the tray icon's rectangle, or a 1-pixel rectangle at the cursor):
// centred under the anchor, above it when it would not fit below, and clamped into the screen's available area
// (the top-left corner wins when the popup is larger than the area).
QPoint popupOrigin(const QRect& anchor, const QSize& size, const QRect& screenArea);

// A tray exists, the icon is shown, and either the tray reports a geometry that meets a screen or, when it reports
// none (status-notifier trays), the watcher lists our item. The watcher is asked only in that last case.
bool trayIconInstalled(bool trayExists, bool iconVisible, const QRect& iconGeometry, const QList<QRect>& screens,
                       const std::function<bool()>& watcherListsOurItem);

// Whether one of the status-notifier watcher's entries ("<bus name>[/<path>]") is an item of process `pid`: Qt names
// its items "org.kde.StatusNotifierItem-<pid>-<n>", but registers them under the unique name of the connection it
// makes for each item, which some watchers list. Such a name is the process's when `ownerPid` (the bus's answer for
// the process that owns a name; none when it has none) says so.
bool watcherEntriesListProcess(const QStringList& entries, qint64 pid,
                               const std::function<std::optional<qint64>(const QString& busName)>& ownerPid);

// The geometry of every screen Qt knows, the first one first.
QList<QRect> screenGeometries();

// The fixture windows' place: x 200, and 140 below the first screen's top (or 140 without a screen).
QRect fixtureWindowGeometry(const QSize& size, const QList<QRect>& screens);

// "window at (200.0, 140.0, 340.0, 600.0)": the text of the fixture line for a window's geometry.
std::string fixtureWindowText(const QRect& geometry);

}  // namespace ostrel
