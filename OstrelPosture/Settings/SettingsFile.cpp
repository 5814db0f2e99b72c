#include "Settings/SettingsFile.hpp"

#include <sys/stat.h>

#include <QStringList>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Settings/IniText.hpp"
#include "Settings/SettingsSave.hpp"
#include "Settings/SettingsStandIn.hpp"

namespace ostrel {

namespace fs = std::filesystem;

// What the process holds of one settings file; every SettingsFile of the path shares it, under its mutex.
struct HeldSettings {
    std::mutex mutex;
    fs::path file;
    // As the file held it when it was last read or saved.
    QVariantMap read;
    // Stored since, not saved yet.
    QVariantMap added;
    std::set<QString> removed;
    bool loaded = false;
    // The file as it was last read or saved; nothing when there was none.
    std::optional<FileIdentity> identity;
};

namespace {

std::shared_ptr<HeldSettings> heldFor(const fs::path& file) {
    static std::mutex mutex;
    static std::map<fs::path, std::shared_ptr<HeldSettings>> held;
    const std::lock_guard lock(mutex);
    auto& entry = held[fs::absolute(file).lexically_normal()];
    if (!entry) {
        entry = std::make_shared<HeldSettings>();
        entry->file = file;
    }
    return entry;
}

std::optional<FileIdentity> identityOf(const fs::path& file, FileSystem& files) {
    auto identity = files.identify(file);
    return identity ? std::optional(identity.value()) : std::nullopt;
}

// Reads the file again when it is not the one last read or saved: another process, or the user, changed it.
void readIfChanged(HeldSettings& held, FileSystem& files) {
    const std::optional<FileIdentity> now = identityOf(held.file, files);
    if (held.loaded && now == held.identity) return;
    held.loaded = true;
    held.identity = now;
    auto read = readSettingsFile(held.file);
    if (read) {
        held.read = std::move(read).value();
    } else if (firstSettingsFault(held.file)) {
        diagnose("OSTREL", fmt::format("settings file {} cannot be read — starting from defaults", held.file.string()));
    }
}

QString keyText(const char* key) {
    return QString::fromUtf8(key);
}

}  // namespace

bool firstSettingsFault(const fs::path& file) {
    static std::mutex mutex;
    static std::set<fs::path> said;
    const std::lock_guard lock(mutex);
    return said.insert(file).second;
}

namespace {

// Every key of the INI file at `file` with its value, as Qt reads them.
Result<QVariantMap, QSettings::Status> parseWithQt(const fs::path& file) {
    QSettings qt(QString::fromStdString(file.string()), QSettings::IniFormat);
    // Only this file: no system-wide or organisation-wide one behind it.
    qt.setFallbacksEnabled(false);
    QVariantMap all;
    for (const QString& key : qt.allKeys()) all.insert(key, qt.value(key));
    // Qt reads the file at the first look into it, and only then knows whether it could.
    if (qt.status() != QSettings::NoError) return failure(qt.status());
    return all;
}

// A name for a copy of a settings file that no file in this process has had: in the launch's private folder.
std::optional<fs::path> freshCopyName() {
    static std::atomic<unsigned> copies{0};
    const fs::path folder = settingsStandIn().parent_path();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return folder / fmt::format("read-{}.ini", ++copies);
}

}  // namespace

Result<QVariantMap, QSettings::Status> readSettingsFile(const fs::path& file) {
    FileSystem& files = FileSystem::real();
    const auto bytes = files.readFile(file, ReadLimit::recordBytes);
    if (!bytes) {
        if (bytes.error().notFound()) return QVariantMap();
        return failure(QSettings::AccessError);
    }
    // Qt keeps what it read of a file and reads it again only when its size or its time to the millisecond changed,
    // so a file rewritten at once with as many bytes would read as it was. A copy under a name of its own is read
    // afresh every time.
    if (const auto copy = freshCopyName(); copy && files.createExclusive(*copy, bytes.value())) {
        auto read = parseWithQt(*copy);
        (void)files.remove(*copy);
        return read;
    }
    return parseWithQt(file);
}

SettingsFile::SettingsFile(std::shared_ptr<HeldSettings> held, FileSystem& files)
    : held_(std::move(held)), files_(files) {
    const std::lock_guard lock(held_->mutex);
    readIfChanged(*held_, files_);
}

SettingsFile::~SettingsFile() = default;

QVariant SettingsFile::value(const char* key) const {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    if (held_->removed.count(name)) return {};
    if (auto added = held_->added.constFind(name); added != held_->added.constEnd()) return *added;
    return held_->read.value(name);
}

bool SettingsFile::contains(const char* key) const {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    if (held_->removed.count(name)) return false;
    return held_->added.contains(name) || held_->read.contains(name);
}

void SettingsFile::store(const char* key, const QVariant& value) {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    held_->removed.erase(name);
    held_->added.insert(name, value);
    save();
}

void SettingsFile::remove(const char* key) {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    held_->added.remove(name);
    held_->removed.insert(name);
    save();
}

const fs::path& SettingsFile::file() const {
    return held_->file;
}

void SettingsFile::save() {
    HeldSettings& held = *held_;
    readIfChanged(held, files_);
    QVariantMap whole = held.read;
    for (const QString& key : held.removed) whole.remove(key);
    for (auto it = held.added.constBegin(); it != held.added.constEnd(); ++it) whole.insert(it.key(), it.value());
    const FileResult saved = saveSettingsText(held.file, iniText(whole), files_);
    if (!saved) {
        if (firstSettingsFault(held.file))
            diagnose("OSTREL", fmt::format("settings file {} cannot be written ({}) — changes last until the "
                                           "application quits",
                                           held.file.string(), std::strerror(saved.error().code)));
        return;
    }
    held.read = std::move(whole);
    held.added.clear();
    held.removed.clear();
    held.identity = identityOf(held.file, files_);
}

std::unique_ptr<SettingsFile> openSettingsFile(const fs::path& file, FileSystem& files) {
    return std::make_unique<SettingsFile>(heldFor(file), files);
}

std::unique_ptr<SettingsFile> openSettingsFile(const QString& file) {
    return openSettingsFile(fs::path(file.toStdString()));
}

}  // namespace ostrel
