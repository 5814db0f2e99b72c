#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Domain/Settings.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/RawNames.hpp"
#include "Settings/SettingsFile.hpp"

namespace ostrel {

// The keys of the application's settings file. They belong to the whole application: the settings model
// holds most of them, a few components read or write some directly, and every writer uses the text forms
// below.
struct SettingsKey {
    static constexpr const char* launchAtLogin = "ostrel.launchAtLogin";
    static constexpr const char* menuBarNumber = "ostrel.menuBarNumber";
    static constexpr const char* menuBarIconStyle = "ostrel.menuBarIconStyle";
    static constexpr const char* unit = "ostrel.unit";
    static constexpr const char* nudgesEnabled = "ostrel.nudgesOptIn";
    static constexpr const char* nudgeStyle = "ostrel.nudgeStyle";
    static constexpr const char* cooldownMinutes = "ostrel.cooldownMinutes";
    static constexpr const char* quietHours = "ostrel.quietHours";
    static constexpr const char* l3Enabled = "ostrel.l3Enabled";
    static constexpr const char* soundEnabled = "ostrel.soundEnabled";
    static constexpr const char* retention = "ostrel.retention";
    static constexpr const char* analyticsEnabled = "ostrel.analyticsEnabled";
    static constexpr const char* mcpEnabled = "ostrel.mcpEnabled";
    static constexpr const char* onboardingCompleted = "ostrel.onboardingCompleted";
    static constexpr const char* teachingCardShown = "ostrel.teachingCardShown";
    static constexpr const char* notifyMeOptIn = "ostrel.notifyMeOptIn";
    static constexpr const char* mcpTuningAutoApprove = "ostrel.mcpTuningAutoApprove";
    static constexpr const char* crashReporting = "ostrel.crashReporting";
    static constexpr const char* calibrationCameraID = "ostrel.calibrationCameraID";
    static constexpr const char* calibrationDisplaySignature = "ostrel.calibrationDisplaySignature";
    // Read and written directly, outside the settings model.
    static constexpr const char* cameraConsent = "ostrel.cameraConsent";
    static constexpr const char* launchedBefore = "ostrel.launchedBefore";
    static constexpr const char* installedAt = "ostrel.installedAt";
};

// What a launch found in the user's settings file before anything read or wrote it.
struct SettingsCheck {
    enum class Outcome {
        readable,  // Qt reads values from it, or no settings yet and a first save stored: the settings are the user's
        setAside,  // Qt reads no value from it: it was moved aside and the launch starts from defaults
        // It cannot be used as it stands: not a regular file once links are followed (a FIFO, a device, a folder),
        // a name that cannot be looked up (a loop of links, a folder that cannot be searched), no settings to read
        // where the first save failed, no access, or Qt reads nothing from it and setting it aside failed. It is left
        // as it is for the whole launch.
        unreadable,
    };
    Outcome outcome = Outcome::readable;
    // Where a file that could not be parsed went.
    std::optional<std::filesystem::path> copy;
    // What keeps a file that is left as it is from being used, as its line says it after the file's name ("is not a
    // regular file", "cannot be looked up (...)"); empty otherwise.
    std::string what;
    // For such a file, what lets a later launch use it, as the keep-period line says it after "resumes once" ("the
    // settings can be read", "the settings can be stored"); empty otherwise.
    std::string resumesOnce;
};

// Looks at the settings file at `file` before anything reads or writes it, once it has been seen to be a regular file
// (through links) without opening it: Qt reads whatever it is given, so a FIFO would hold it for good.
// - The settings are what Qt reads from the file: one it flags but reads values from (a "#" comment line) is readable,
//   and the first save over it keeps a copy of it first (SettingsFile).
// - A file that reads empty or without a setting while another process rewrites it in place is read again once that
//   process is done (readSettledSettings); one still being written after that wait is left as it is for the launch.
// - No settings to read (no file, an empty one, one without a key, a link to nowhere): whether the settings can be
//   stored is answered by storing them. The launch saves them at once (saveFirstSettings through `files`), so that a
//   later save can follow; only a save that succeeded makes it a first launch. A failed save is named with the
//   writer's reason (unreadable); the save removed again whatever it made on its way.
// - A file Qt reads no value from, and that is not empty, would read as all defaults, and the next save would replace
//   it without the user's settings: it is set aside beside itself (setAside: ".corrupt", ".corrupt-2", ...; one
//   "OSTREL:" line names both files).
// A file that cannot be used as it stands (unreadable) is named in one "OSTREL:" line, once per process.
SettingsCheck checkSettingsFile(const std::filesystem::path& file, FileSystem& files = FileSystem::real());

// Where Qt keeps the user's settings file of organisation and application "OstrelPosture" (INI, user scope):
// "OstrelPosture/OstrelPosture.ini" in the configuration folder. Worked out without a QSettings, which would read
// the file as it is made.
std::filesystem::path applicationSettingsPath();

// The check of the user's settings file, made once per process by the first call; openApplicationSettings()
// makes that call before it opens the file, so the check comes before anything reads or writes a setting. The
// same call first removes the private settings folders that launches which are gone left behind.
const SettingsCheck& applicationSettingsCheck();

// The user's settings file (applicationSettingsPath()), keys in [General]. While the check finds the file unreadable,
// every caller gets the launch's stand-in instead (settingsStandIn()): a private file of this process's own that
// starts empty and goes when the process exits, so nothing reads, blocks on or stores over the user's file.
std::unique_ptr<SettingsFile> openApplicationSettings();

// INI keeps only text, so stored values are read by text rules. Values this process wrote and has not read
// back from the file yet (Booleans, integers) count by their text as well. Anything else (a byte array, a
// list) is not text and takes the setting's default.
namespace SettingsText {

// True only for "true" or "1".
bool readFlag(const QVariant& stored);
// False only for "false" or "0"; absent or anything else reads true.
bool readFlagDefaultTrue(const QVariant& stored);
// A whole text of an optional "-" and digits that fits an int; nothing otherwise ("7.5", "+4", "").
std::optional<int> readWholeNumber(const QVariant& stored);
// The text itself, or nothing for an absent or non-text value.
std::optional<std::string> readText(const QVariant& stored);
// The case whose raw string equals the text exactly, letter case included.
template <HasRawNames E>
std::optional<E> readEnum(const QVariant& stored) {
    auto text = readText(stored);
    return text ? fromRaw<E>(*text) : std::nullopt;
}
// Only a byte array holding the shared coder's quiet-hours object; nothing for text or undecodable bytes.
std::optional<QuietHours> readQuietHours(const QVariant& stored);
// The shared coder's bytes, nothing when encoding fails.
std::optional<QByteArray> quietHoursBytes(const QuietHours& window);

}  // namespace SettingsText

}  // namespace ostrel
