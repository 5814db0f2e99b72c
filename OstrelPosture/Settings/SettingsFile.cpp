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
#include "Foundation/SetAside.hpp"
#include "Settings/IniText.hpp"
#include "Settings/SettingsSave.hpp"
#include "Settings/LaunchSettingsFolder.hpp"

namespace ostrel {

namespace fs = std::filesystem;

// What the process holds of one settings file; every SettingsFile of the path shares it, under its mutex.
struct HeldSettings {
    std::mutex mutex;
    fs::path file;
    // As Qt read the file when it was last read or saved.
    QVariantMap read;
    // Stored since, not saved yet.
    QVariantMap added;
    std::set<QString> removed;
    // Whether `read` is what the file held as `identity` says: false until a read succeeds.
    bool loaded = false;
    // The file as it was last read or saved; nothing when there was none.
    std::optional<FileIdentity> identity;
    // The file as last read holds lines Qt skipped, and no save has replaced it since.
    bool skipsLines = false;
    // The text of that version while no copy of it has been kept: the next save keeps one first.
    std::optional<std::string> uncopiedText;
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

// Takes what Qt read as the file's settings.
void take(HeldSettings& held, SettingsRead read, std::optional<FileIdentity> identity) {
    held.loaded = true;
    held.identity = identity;
    held.read = std::move(read.values);
    held.skipsLines = read.skipsLines;
    held.uncopiedText = read.skipsLines ? std::optional(std::move(read.text)) : std::nullopt;
}

// Reads the file when nothing was read of it yet, or when it is not the one last read or saved (another process, or
// the user, changed it), and takes what Qt read. Why it could not be read; nothing when it was read or unchanged.
std::optional<SettingsUnreadable> readIfChanged(HeldSettings& held, FileSystem& files) {
    const std::optional<FileIdentity> now = identityOf(held.file, files);
    if (held.loaded && now == held.identity) return std::nullopt;
    auto read = readSettingsFile(held.file, files);
    if (!read) return read.error();
    take(held, std::move(read).value(), now);
    return std::nullopt;
}

// On opening, so that a new opening sees what the file holds now. A file that cannot be read leaves what is held as
// it is.
void readOnOpening(HeldSettings& held, FileSystem& files) {
    const auto failed = readIfChanged(held, files);
    if (failed && firstSettingsFault(held.file))
        diagnose("OSTREL", fmt::format("settings file {} cannot be {} — starting from defaults", held.file.string(),
                                       failed->status == QSettings::FormatError ? "parsed" : "read"));
}

// Before a save, so that the changes of this process are laid over what the file holds now. What keeps the save from
// replacing the file, as its line says it after the file's name; nothing when it may go on.
std::optional<std::string> readAgainIfChanged(HeldSettings& held, FileSystem& files) {
    const auto failed = readIfChanged(held, files);
    if (!failed) return std::nullopt;
    if (failed->status != QSettings::FormatError) {
        return failed->reason.empty() ? std::string("changed and cannot be read")
                                      : fmt::format("changed and cannot be read ({})", failed->reason);
    }
    // Nothing can be read from it: as at launch, it goes aside under a name of its own, and the changes are saved
    // without it.
    auto copy = setAside(files, held.file, "the settings cannot be parsed");
    if (!copy) return fmt::format("changed and can neither be parsed nor set aside ({})", copy.error().message);
    take(held, {}, std::nullopt);
    return std::nullopt;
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

// Every key of the INI file at `file` with its value, as Qt reads them, and whether Qt flagged lines it skipped.
Result<SettingsRead, SettingsUnreadable> parseWithQt(const fs::path& file, std::string text) {
    QSettings qt(QString::fromStdString(file.string()), QSettings::IniFormat);
    // Only this file: no system-wide or organisation-wide one behind it.
    qt.setFallbacksEnabled(false);
    SettingsRead read{.values = {}, .skipsLines = false, .text = std::move(text)};
    for (const QString& key : qt.allKeys()) read.values.insert(key, qt.value(key));
    // Qt reads the file at the first look into it, and only then knows whether it could. A file it flags is still
    // what it reads from it: a "#" comment, the usual one of INI files, is enough for the flag.
    switch (qt.status()) {
        case QSettings::NoError:
            return read;
        case QSettings::FormatError:
            if (read.values.isEmpty()) return failure(SettingsUnreadable{QSettings::FormatError, {}});
            read.skipsLines = true;
            return read;
        default:
            return failure(SettingsUnreadable{qt.status(), {}});
    }
}

// A name for a copy of a settings file that no file in this process has had: in the launch's private folder.
std::optional<fs::path> freshCopyName() {
    static std::atomic<unsigned> copies{0};
    const fs::path folder = launchSettingsFolder();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return folder / fmt::format("read-{}.ini", ++copies);
}

}  // namespace

Result<SettingsRead, SettingsUnreadable> readSettingsFile(const fs::path& file, FileSystem& files) {
    auto bytes = files.readFile(file, ReadLimit::recordBytes);
    if (!bytes) {
        if (bytes.error().notFound()) return SettingsRead{};
        return failure(SettingsUnreadable{QSettings::AccessError, std::strerror(bytes.error().code)});
    }
    // Qt keeps what it read of a file and reads it again only when its size or its time to the millisecond changed,
    // so a file rewritten at once with as many bytes would read as it was. A copy under a name of its own is read
    // afresh every time.
    if (const auto copy = freshCopyName(); copy && files.createExclusive(*copy, bytes.value())) {
        auto read = parseWithQt(*copy, std::move(bytes).value());
        (void)files.remove(*copy);
        return read;
    }
    return parseWithQt(file, std::move(bytes).value());
}

SettingsFile::SettingsFile(std::shared_ptr<HeldSettings> held, FileSystem& files)
    : held_(std::move(held)), files_(files) {
    const std::lock_guard lock(held_->mutex);
    readOnOpening(*held_, files_);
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

bool SettingsFile::skipsLines() const {
    const std::lock_guard lock(held_->mutex);
    return held_->skipsLines;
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

namespace {

// What keeps a save from going: the line's words after the file's name; it is said once per file.
void notSaved(const fs::path& file, std::string_view why) {
    if (firstSettingsFault(file))
        diagnose("OSTREL", fmt::format("settings file {} {} — changes last until the application quits",
                                       file.string(), why));
}

}  // namespace

void SettingsFile::save() {
    HeldSettings& held = *held_;
    // From the re-read to the rename, no other process's save comes between.
    const auto folderLock = SettingsFolderLock::take(held.file);
    if (!folderLock) return notSaved(held.file, fmt::format("cannot be written ({})", folderLock.error().message));
    if (const auto refused = readAgainIfChanged(held, files_)) return notSaved(held.file, *refused + ", so it is not "
                                                                                                    "saved over");
    if (held.uncopiedText) {
        // The save writes only what Qt read: the lines it skipped would be gone for good.
        const auto kept = keepCopy(files_, held.file, *held.uncopiedText, "Qt skips lines of it, which a save drops");
        if (!kept)
            return notSaved(held.file, fmt::format("has lines Qt skips and no copy of it can be kept ({}), so it is not "
                                                   "saved over",
                                                   kept.error().message));
        held.uncopiedText.reset();
    }
    QVariantMap whole = held.read;
    for (const QString& key : held.removed) whole.remove(key);
    for (auto it = held.added.constBegin(); it != held.added.constEnd(); ++it) whole.insert(it.key(), it.value());
    const FileResult saved = saveSettingsText(held.file, iniText(whole), files_);
    if (!saved) return notSaved(held.file, fmt::format("cannot be written ({})", std::strerror(saved.error().code)));
    held.read = std::move(whole);
    held.added.clear();
    held.removed.clear();
    held.skipsLines = false;
    held.identity = identityOf(held.file, files_);
}

std::unique_ptr<SettingsFile> openSettingsFile(const fs::path& file, FileSystem& files) {
    return std::make_unique<SettingsFile>(heldFor(file), files);
}

std::unique_ptr<SettingsFile> openSettingsFile(const QString& file) {
    return openSettingsFile(fs::path(file.toStdString()));
}

}  // namespace ostrel
