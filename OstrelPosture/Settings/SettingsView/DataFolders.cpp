/*
 * Two helpers for the settings view's data actions. The first deletes the events folder, but only
 * when the path is lexically the support folder's "events". The second shows a folder in the file
 * manager through the FileManager1 D-Bus call and opens the folder's URL when that call cannot be
 * made or fails. Failures go to diagnose, and the error_code overloads keep the filesystem calls
 * from throwing.
 */
#include "Settings/SettingsView/DataFolders.hpp"

#include <fmt/format.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>
#include <system_error>

#include "Foundation/Diagnose.hpp"

namespace ostrel {
namespace fs = std::filesystem;

bool removeEventsFolder(const fs::path& events, const std::optional<fs::path>& supportFolder) {
    // The match is lexical: "s/./events" matches "s/events", but a link that leads there does not.
    if (!supportFolder || events.lexically_normal() != (*supportFolder / "events").lexically_normal()) {
        diagnose("OSTREL_SETTINGS", "events folder not removed: not the support folder's events folder");
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(events, ec);
    // A missing folder, or a lookup that fails, counts as removed.
    if (ec || status.type() == fs::file_type::not_found) return true;
    // symlink_status does not follow links, so a link named "events" is refused, not removed.
    if (status.type() != fs::file_type::directory) {
        diagnose("OSTREL_SETTINGS", "events folder not removed: not a folder");
        return false;
    }
    // remove_all looks at each entry without following links, so a link inside goes, its target stays.
    fs::remove_all(events, ec);
    if (ec) {
        diagnose("OSTREL_SETTINGS", fmt::format("events folder not removed: {}", ec.message()));
        return false;
    }
    return true;
}

void showInFiles(const fs::path& folder) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(url);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, which is passed empty here.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The call is asynchronous. An error reply falls back to opening the URL, and the watcher
    // deletes itself after either outcome.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, url] {
        if (watcher->isError()) QDesktopServices::openUrl(url);
        watcher->deleteLater();
    });
}

}  // namespace ostrel
