#include "Settings/SettingsStore.hpp"

#include <sys/stat.h>

#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/QuitRequest.hpp"
#include "Foundation/SetAside.hpp"
#include "Settings/IniText.hpp"
#include "Settings/LaunchSettingsFolder.hpp"
#include "Settings/SettingsRewrite.hpp"
#include "Settings/SettingsSave.hpp"
#include "Settings/WriterCopySweep.hpp"

namespace ostrel {

namespace {

// The one line for a settings file the launch leaves alone: `what` says what is wrong with it, `resumesOnce` what
// lets a launch use it again. Where no file is there, there is nothing to leave as it is, and the line says only what
// the launch does.
SettingsCheck leftAlone(const std::filesystem::path& file, std::string_view what,
                        std::string_view resumesOnce = "the settings can be read", bool fileThere = true) {
    saySettingsFault(file, fmt::format("settings file {} {} — {}starting from defaults, and changes last until the "
                                       "application quits",
                                       file.string(), what, fileThere ? "left as it is; " : ""));
    return {.outcome = SettingsCheck::Outcome::unreadable,
            .copy = std::nullopt,
            .what = std::string(what),
            .resumesOnce = std::string(resumesOnce)};
}

// Why a write failed, for a line that has named `file` already: the system's reason alone where the writer's own
// message names the same file, else the whole message (a link into a missing folder, the place a link leads).
std::string reasonAfterNaming(const FileError& error, const std::filesystem::path& file) {
    if (error.message.find(fmt::format(" {}: ", file.string())) != std::string::npos) return std::strerror(error.code);
    return error.message;
}

// What keeps Qt from the file at `path` (links followed), for its line, found without opening it: Qt reads whatever
// it is given, so a FIFO would hold it for good. Nothing for a regular file and for a name that is not there (no
// file yet, a link to nowhere: the first save makes the file); any other failure of the lookup (a loop of links, a
// name too long, a folder that cannot be searched) leaves the file as unknown as a FIFO.
std::optional<std::string> notARegularFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return fmt::format("cannot be looked up ({})", std::strerror(errno));
    }
    if (S_ISREG(st.st_mode)) return std::nullopt;
    return S_ISDIR(st.st_mode) ? "is a folder where a file should be" : "is not a regular file";
}

// A launch that a quit ends before it uses the settings file: left as it is, with nothing said.
SettingsCheck quitting() {
    return {.outcome = SettingsCheck::Outcome::unreadable, .copy = std::nullopt, .what = {}, .resumesOnce = {}};
}

// The launch's stand-in. It speaks for the user's file, which has had its line: nothing is said about it itself.
std::filesystem::path standInFile() {
    static const std::filesystem::path file = settingsStandIn();
    static const bool silenced = (silenceSettingsFaults(file), true);
    (void)silenced;
    return file;
}

}  // namespace

std::filesystem::path applicationSettingsPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(folder.toStdString()) / "OstrelPosture" / "OstrelPosture.ini";
}

SettingsCheck checkSettingsFile(const std::filesystem::path& file, FileSystem& files) {
    // Qt reads the file as it makes a QSettings: a FIFO would hold the launch for good. Only a regular file reaches
    // Qt, and only a regular file is ever replaced by a save.
    if (const auto what = notARegularFile(file)) return leftAlone(file, *what);
    // A file another process is rewriting in place reads empty until its writer is done: read once it is.
    const auto read = readSettledSettings(file, files, settleAtOpening);
    // A quit during that wait, or the first save's: the launch ends before it uses the file, and says nothing of it.
    if (quitRequested()) return quitting();
    if (read) {
        // What Qt reads is the settings, lines it skipped or not.
        if (!read.value().values.isEmpty()) return {};
        // With nothing to read (no file, an empty one, one without a key), the launch is a first launch only where its
        // settings can be stored: otherwise every launch would be a first launch, its default keep period deleting
        // days the user may have chosen to keep. The save itself answers, as no trial can: a full disk may take empty
        // names but no byte, and a volume with room for one small file takes the first save but no later one.
        struct stat st {};
        const bool fileThere = ::stat(file.c_str(), &st) == 0;
        if (const FileResult saved = saveFirstSettings(file, iniText({}), files); !saved) {
            if (quitRequested()) return quitting();
            return leftAlone(file, fmt::format("cannot be stored ({})", reasonAfterNaming(saved.error(), file)),
                             "the settings can be stored", fileThere);
        }
        return {};
    }
    if (read.error().status == QSettings::AccessError) {
        const std::string& reason = read.error().reason;
        return leftAlone(file, reason.empty() ? std::string("cannot be read") : fmt::format("cannot be read ({})", reason));
    }
    // Qt reads no value from it: it would read as all defaults, and the next save would replace it without the user's
    // settings.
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
        // Launches that were killed left their private settings folders behind.
        sweepGoneLaunchFolders(launchFoldersBase());
        // The copies earlier launches kept for writers that are done with them go, before anything reads the record.
        sweepRememberedWriterCopies();
        return checkSettingsFile(applicationSettingsPath());
    }();
    return check;
}

std::unique_ptr<SettingsFile> openApplicationSettings() {
    const bool leftAsItIs = applicationSettingsCheck().outcome == SettingsCheck::Outcome::unreadable;
    return openSettingsFile(leftAsItIs ? standInFile() : applicationSettingsPath());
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

}  // namespace SettingsText

}  // namespace ostrel
