#include "Settings/SettingsStore.hpp"

#include <sys/stat.h>

#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/SetAside.hpp"
#include "Settings/SettingsSaveRoom.hpp"
#include "Settings/SettingsStandIn.hpp"

namespace ostrel {

namespace {

// The settings are as private as the support folder: a missing folder is made 0700 and a missing file 0600
// before Qt first writes it, where a link to nowhere points when the file is one. Qt replaces the file through a
// temporary one that takes the existing file's permissions, so the mode stays. What is already there is left as it
// is.
void preparePrivateFile(const std::filesystem::path& file) {
    FileSystem& files = FileSystem::real();
    if (!file.has_parent_path() || !files.createDirectories(file.parent_path())) return;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 || errno != ENOENT) return;
    // Losing a race to another writer is fine.
    if (const auto target = saveTarget(file)) (void)files.createExclusive(*target, "");
}

// One line per settings file says what went wrong with it, whichever reader or writer meets it first: true for the
// first caller about `file` in this process, who says it. Once it is said, nothing about the file is looked into
// again.
bool firstFault(const std::filesystem::path& file) {
    static std::mutex mutex;
    static std::set<std::filesystem::path> said;
    const std::lock_guard lock(mutex);
    return said.insert(file).second;
}

// Says once why Qt gave up on `file`. Qt keeps a save that failed in memory, tries it again at every later
// sync and answers only "access error", for a read and a save alike. A file that reads (or is not there yet)
// was not the trouble: its save was, and Qt does not say why. The same save through the file seam does: a
// sibling holding the file's text and one line more (a save that adds a key is never shorter), removed at once.
// The sibling is Qt's business and the user never sees it, so the line names the settings file and the error.
void reportSettingsFault(const std::filesystem::path& file, QSettings::Status status, FileSystem& files) {
    if (status == QSettings::NoError || !firstFault(file)) return;
    auto text = files.readFile(file, ReadLimit::recordBytes);
    if (status == QSettings::FormatError || (!text && !text.error().notFound())) {
        diagnose("OSTREL", fmt::format("settings file {} cannot be read — starting from defaults", file.string()));
        return;
    }
    const std::filesystem::path trial = tmpSibling(file);
    (void)files.remove(trial);
    const FileResult written = files.createExclusive(trial, (text ? text.value() : std::string()) + "\n");
    (void)files.remove(trial);
    const std::string why = written ? std::string() : fmt::format(" ({})", std::strerror(written.error().code));
    diagnose("OSTREL", fmt::format("settings file {} cannot be written{} — changes last until the application quits",
                                   file.string(), why));
}

// The one line for a settings file the launch leaves alone: `what` says what is wrong with it, `resumesOnce` what
// lets a launch use it again.
SettingsCheck leftAlone(const std::filesystem::path& file, std::string_view what,
                        std::string_view resumesOnce = "the settings can be read") {
    if (firstFault(file))
        diagnose("OSTREL", fmt::format("settings file {} {} — left as it is; starting from defaults, and changes last "
                                       "until the application quits",
                                       file.string(), what));
    return {.outcome = SettingsCheck::Outcome::unreadable,
            .copy = std::nullopt,
            .what = std::string(what),
            .resumesOnce = std::string(resumesOnce)};
}

// What keeps Qt from the file at `path` (links followed), for its line, found without opening it: Qt reads whatever
// it is given, so a FIFO would hold it for good. Nothing for a regular file and for a name that is not there (no
// file yet, a link to nowhere: Qt makes the file); any other failure of the lookup (a loop of links, a name too
// long, a folder that cannot be searched) leaves the file as unknown as a FIFO.
std::optional<std::string> notARegularFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return fmt::format("cannot be looked up ({})", std::strerror(errno));
    }
    if (S_ISREG(st.st_mode)) return std::nullopt;
    return S_ISDIR(st.st_mode) ? "is a folder where a file should be" : "is not a regular file";
}

// Whether no settings can be read at `path` (links followed): no file there, or an empty one.
bool holdsNothing(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

// The launch's stand-in. It speaks for the user's file, which has had its line: nothing is said about it itself.
std::filesystem::path standInFile() {
    static const std::filesystem::path file = settingsStandIn();
    static const bool silenced = firstFault(file);
    (void)silenced;
    return file;
}

}  // namespace

std::filesystem::path applicationSettingsPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(folder.toStdString()) / "OstrelPosture" / "OstrelPosture.ini";
}

SettingsCheck checkSettingsFile(const std::filesystem::path& file, FileSystem& files) {
    // Qt reads the file as it makes a QSettings and saves through a link by replacing its target: a FIFO would hold
    // the launch for good, and a link to a device would see the device replaced. Only a regular file reaches Qt.
    if (const auto what = notARegularFile(file)) return leftAlone(file, *what);
    // With nothing to read, the launch is a first launch only where its settings can be stored: otherwise every
    // launch would be a first launch, its default keep period deleting days the user may have chosen to keep.
    if (holdsNothing(file)) {
        if (const auto why = whyUnstorable(file, files)) return leftAlone(file, why->what, why->resumesOnce);
    }
    // Every save first takes Qt's lock file beside the settings file, and reads it when it is there: a FIFO there
    // would hold the first save for good. The settings file itself may well be readable.
    const std::filesystem::path lock = file.string() + ".lock";
    if (const auto what = notARegularFile(lock))
        return leftAlone(file, fmt::format("cannot be locked: its lock file {} {}", lock.string(), *what),
                         "the lock file is removed");
    QSettings::Status status = QSettings::NoError;
    {
        const auto settings = openSettingsFile(QString::fromStdString(file.string()));
        (void)settings->value(SettingsKey::retention);
        status = settings->status();
    }
    if (status == QSettings::NoError) return {};
    if (status == QSettings::AccessError) {
        const auto text = files.readFile(file, ReadLimit::recordBytes);
        return leftAlone(file, text ? std::string("cannot be read")
                                    : fmt::format("cannot be read ({})", std::strerror(text.error().code)));
    }
    auto copy = setAside(files, file, "the settings cannot be parsed — starting from defaults");
    if (copy)
        return {.outcome = SettingsCheck::Outcome::setAside,
                .copy = std::move(copy).value(),
                .what = {},
                .resumesOnce = {}};
    // Saving over it would lose what it holds for good: the keep period, the finished onboarding.
    return leftAlone(file, fmt::format("can neither be parsed nor set aside ({})", copy.error().message));
}

const SettingsCheck& applicationSettingsCheck() {
    static const SettingsCheck check = [] {
        // Launches that were killed left their stand-ins behind.
        sweepGoneStandIns(standInBase());
        return checkSettingsFile(applicationSettingsPath());
    }();
    return check;
}

std::unique_ptr<QSettings> openApplicationSettings() {
    const bool leftAsItIs = applicationSettingsCheck().outcome == SettingsCheck::Outcome::unreadable;
    const std::filesystem::path file = leftAsItIs ? standInFile() : applicationSettingsPath();
    preparePrivateFile(file);
    auto settings = openSettingsFile(QString::fromStdString(file.string()));
    reportSettingsFault(file, settings->status(), FileSystem::real());
    return settings;
}

std::unique_ptr<QSettings> openSettingsFile(const QString& path) {
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setFallbacksEnabled(false);
    return settings;
}

namespace SettingsText {

namespace {

std::optional<QString> storedText(const QVariant& stored) {
    switch (stored.typeId()) {
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
            return stored.toString();
        default:
            return std::nullopt;
    }
}

}  // namespace

bool readFlag(const QVariant& stored) {
    auto text = storedText(stored);
    return text && (*text == QLatin1String("true") || *text == QLatin1String("1"));
}

bool readFlagDefaultTrue(const QVariant& stored) {
    auto text = storedText(stored);
    return !(text && (*text == QLatin1String("false") || *text == QLatin1String("0")));
}

std::optional<int> readWholeNumber(const QVariant& stored) {
    auto text = storedText(stored);
    if (!text) return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes a leading "-" but no "+" and no blanks, which is exactly the rule.
    int value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::optional<std::string> readText(const QVariant& stored) {
    auto text = storedText(stored);
    return text ? std::optional(text->toStdString()) : std::nullopt;
}

std::optional<QuietHours> readQuietHours(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QByteArray) return std::nullopt;
    const QByteArray bytes = stored.toByteArray();
    auto decoded =
        OstrelJSON::decode<QuietHours>(std::string_view(bytes.constData(), bytes.size()),
                                       [](const OstrelJSON::Json& json) { return QuietHours::fromJson(json); });
    return decoded ? std::optional(decoded.value()) : std::nullopt;
}

std::optional<QByteArray> quietHoursBytes(const QuietHours& window) {
    auto text = OstrelJSON::serialize(window.toJson());
    if (!text) return std::nullopt;
    return QByteArray::fromStdString(text.value());
}

void store(QSettings& settings, const char* key, const QVariant& value, FileSystem& files) {
    settings.setValue(key, value);
    settings.sync();
    reportSettingsFault(settings.fileName().toStdString(), settings.status(), files);
}

void remove(QSettings& settings, const char* key, FileSystem& files) {
    settings.remove(key);
    settings.sync();
    reportSettingsFault(settings.fileName().toStdString(), settings.status(), files);
}

}  // namespace SettingsText

}  // namespace ostrel
