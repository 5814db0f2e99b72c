#include "Settings/SettingsStore.hpp"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/SetAside.hpp"

namespace ostrel {

namespace {

std::unique_ptr<QSettings> userSettings() {
    auto settings =
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "OstrelPosture", "OstrelPosture");
    settings->setFallbacksEnabled(false);
    return settings;
}

// The settings are as private as the support folder: a missing folder is made 0700 and a missing file 0600
// before Qt first writes it. Qt replaces the file through a temporary one that takes the existing file's
// permissions, so the mode stays. What is already there is left as it is.
void preparePrivateFile(const std::filesystem::path& file) {
    FileSystem& files = FileSystem::real();
    if (!file.has_parent_path() || !files.createDirectories(file.parent_path())) return;
    if (!files.exists(file)) (void)files.createExclusive(file, "");  // losing a race to another writer is fine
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

}  // namespace

SettingsCheck checkSettingsFile(const std::filesystem::path& file, FileSystem& files) {
    QSettings::Status status = QSettings::NoError;
    {
        const auto settings = openSettingsFile(QString::fromStdString(file.string()));
        (void)settings->value(SettingsKey::retention);
        status = settings->status();
    }
    if (status == QSettings::NoError) return {};
    if (status == QSettings::AccessError) return {.outcome = SettingsCheck::Outcome::unreadable, .copy = std::nullopt};
    auto copy = setAside(files, file, "the settings cannot be parsed — starting from defaults");
    if (copy) return {.outcome = SettingsCheck::Outcome::setAside, .copy = std::move(copy).value()};
    // The file stays, and every later reader and writer of it meets the same fault: this line speaks for them.
    if (firstFault(file))
        diagnose("OSTREL", fmt::format("settings file {} can neither be parsed nor set aside ({}) — starting from "
                                       "defaults",
                                       file.string(), copy.error().message));
    return {.outcome = SettingsCheck::Outcome::unreadable, .copy = std::nullopt};
}

const SettingsCheck& applicationSettingsCheck() {
    static const SettingsCheck check = checkSettingsFile(userSettings()->fileName().toStdString());
    return check;
}

std::unique_ptr<QSettings> openApplicationSettings() {
    (void)applicationSettingsCheck();
    const std::filesystem::path file = userSettings()->fileName().toStdString();
    preparePrivateFile(file);
    auto settings = userSettings();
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
