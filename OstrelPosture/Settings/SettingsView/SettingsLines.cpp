/*
 * Turns settings data into the strings the settings window shows, and holds the label tables
 * behind its pill choices. Formatting goes through fmt and the Copy templates, and timestamps are
 * made local through the Calendar passed in. The label tables are static constexpr arrays returned
 * as spans, so the views stay valid for the program's life. Their order is the order the pills
 * appear on screen.
 */
#include "Settings/SettingsView/SettingsLines.hpp"

#include <fmt/format.h>
#include <array>
#include <system_error>

#include "Copy/Copy.hpp"
#include "Domain/LoadModel.hpp"
#include "Foundation/Numbers.hpp"
#include "Store/DayStore.hpp"

namespace ostrel::SettingsLines {
namespace fs = std::filesystem;

std::string versionBadge(std::string_view version) {
    // An empty version is replaced by an em dash before Copy builds the badge.
    return Copy::setVersionBadge(version.empty() ? std::string_view("—") : version);
}

std::string auditLine(const MCPAuditEntry& entry, const Calendar& calendar) {
    const LocalDateTime at = calendar.local(entry.at);
    // Date and time fields are zero-padded to two digits: 8 July at 9:05 prints "07-08 09:05". A
    // missing value prints "default".
    return fmt::format("{:02}-{:02} {:02}:{:02}  {} → {}  {} {}", at.date.month, at.date.day, at.hour, at.minute,
                       entry.key, entry.value ? formatShortestDecimal(*entry.value) : std::string("default"),
                       entry.approved ? "✓" : "✕", entry.mode);
}

std::string baselineSub(const std::optional<CalibrationProfile>& profile, const Calendar& calendar) {
    if (!profile) return std::string(Copy::calBaselineNone);
    // The month names are fixed English, whatever the locale. Month 1..12 indexes at month - 1, so
    // July (7) reads months[6], "Jul".
    static constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const LocalDateTime at = calendar.local(profile->calibratedAt);
    const std::string date = fmt::format("{} {}, {:02}:{:02}", months[static_cast<std::size_t>(at.date.month - 1)],
                                         at.date.day, at.hour, at.minute);
    // The weight figure comes from kgForTilt(0), not from the profile; only the date depends on
    // the profile.
    return Copy::calBaselineSub(formatFixed(kgForTilt(0), 1), date);
}

std::string slouchSub(const std::optional<CalibrationProfile>& profile) {
    if (!profile || !profile->slouch) return std::string(Copy::calSlouchNone);
    // Slouch minus baseline, one decimal: 22.5 and 10.0 give "12.5". A negative difference keeps
    // its minus sign.
    return Copy::calSlouchSub(formatFixed(profile->slouch->nfDeg - profile->baselineNfDeg, 1));
}

std::string cooldownChip(int minutes) {
    return fmt::format("{} min", minutes);
}

std::string exportFileName(ExportFormat format) {
    return fmt::format("ostrel-posture-export.{}", rawValue(format));
}

std::string cameraSub(const std::optional<std::string>& cameraName) {
    // An empty name counts as no name, so the Copy line is shown.
    return cameraName && !cameraName->empty() ? *cameraName : std::string(Copy::calCameraSub);
}

int countCorrupt(const std::optional<fs::path>& daysDirectory) {
    if (!daysDirectory) return 0;
    // Every filesystem call uses error_code overloads, so a missing or unreadable folder never
    // throws.
    std::error_code ec;
    fs::directory_iterator it(*daysDirectory, ec);
    if (ec) return 0;
    int count = 0;
    // increment(ec) is used instead of ++ so an error during listing sets ec rather than throwing;
    // any such error returns 0, not a partial count.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return 0;
        if (DayStore::isSetAsideName(it->path().filename().native())) ++count;
    }
    return ec ? 0 : count;
}

std::span<const std::pair<MenuNumber, std::string_view>> menuNumberLabels() {
    // The static constexpr storage lets the returned span outlive the call.
    static constexpr std::array<std::pair<MenuNumber, std::string_view>, 2> labels{{
        {MenuNumber::fatigue, Copy::setNumberFatigue},
        {MenuNumber::liveLoad, Copy::setNumberLive},
    }};
    return labels;
}

std::span<const std::pair<IconStyle, std::string_view>> iconStyleLabels() {
    static constexpr std::array<std::pair<IconStyle, std::string_view>, 2> labels{{
        {IconStyle::color, Copy::setIconColor},
        {IconStyle::template_, Copy::setIconTemplate},
    }};
    return labels;
}

std::span<const std::pair<WeightUnit, std::string_view>> unitLabels() {
    static constexpr std::array<std::pair<WeightUnit, std::string_view>, 2> labels{{
        {WeightUnit::kg, "kg"},
        {WeightUnit::lb, "lb"},
    }};
    return labels;
}

std::span<const std::pair<NudgeStyle, std::string_view>> nudgeStyleLabels() {
    static constexpr std::array<std::pair<NudgeStyle, std::string_view>, 3> labels{{
        {NudgeStyle::gentle, "Gentle"},
        {NudgeStyle::standard, "Standard"},
        {NudgeStyle::assertive, "Assertive"},
    }};
    return labels;
}

std::span<const std::pair<RetentionPolicy, std::string_view>> retentionLabels() {
    static constexpr std::array<std::pair<RetentionPolicy, std::string_view>, 4> labels{{
        {RetentionPolicy::d30, "30 d"},
        {RetentionPolicy::d90, "90 d"},
        {RetentionPolicy::y1, "1 y"},
        {RetentionPolicy::forever, "Keep all"},
    }};
    return labels;
}

std::string_view retentionInWords(RetentionPolicy policy) {
    switch (policy) {
        case RetentionPolicy::d30:
            return "30 days";
        case RetentionPolicy::d90:
            return "90 days";
        case RetentionPolicy::y1:
            return "1 year";
        case RetentionPolicy::forever:
            return "Keep all";
    }
    // Reached only for a value outside the four cases, which then gets its raw name.
    return rawValue(policy);
}

}  // namespace ostrel::SettingsLines
