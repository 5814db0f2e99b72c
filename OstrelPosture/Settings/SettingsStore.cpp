#include "Settings/SettingsStore.hpp"

#include <charconv>
#include <filesystem>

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
    if (auto copy = setAside(files, file, "the settings cannot be parsed — starting from defaults"))
        return {.outcome = SettingsCheck::Outcome::setAside, .copy = std::move(copy).value()};
    diagnose("OSTREL", fmt::format("settings file {} cannot be parsed nor set aside — starting from defaults",
                                   file.string()));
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
    if (settings->status() != QSettings::NoError) {
        diagnoseOnce("settings-unreadable:" + file.string(), "OSTREL",
                     fmt::format("settings file {} cannot be read — starting from defaults", file.string()));
    }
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

void store(QSettings& settings, const char* key, const QVariant& value) {
    settings.setValue(key, value);
    settings.sync();
}

void remove(QSettings& settings, const char* key) {
    settings.remove(key);
    settings.sync();
}

}  // namespace SettingsText

}  // namespace ostrel
