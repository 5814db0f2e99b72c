#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Domain/Calibration.hpp"
#include "Domain/Settings.hpp"
#include "Foundation/Calendar.hpp"
#include "MCP/MCPAuditEntry.hpp"
#include "Settings/SettingsView/SettingsContext.hpp"

// The settings window's texts that depend on data, and its choices, as plain functions.
namespace ostrel::SettingsLines {

// The header badge: the version, or "—" when there is none, then " · ON-DEVICE".
std::string versionBadge(std::string_view version);

// "07-08 09:12  all → default  ✓ reset_all": local month-day and time, key, the value in shortest form with a
// point ("14.0", "0.25") or "default", "✓" or "✕", mode.
std::string auditLine(const MCPAuditEntry& entry, const Calendar& calendar);

// "5.4 kg · calibrated Jul 8, 09:12" (always kilograms, one decimal, English month), or "Not calibrated yet".
std::string baselineSub(const std::optional<CalibrationProfile>& profile, const Calendar& calendar);
// The usual lean (slouch minus baseline, one decimal, sign kept), or the not-captured line.
std::string slouchSub(const std::optional<CalibrationProfile>& profile);

// The pause chip: "5 min".
std::string cooldownChip(int minutes);

// "ostrel-posture-export.csv" or "ostrel-posture-export.json".
std::string exportFileName(ExportFormat format);

// The camera row's subtitle: the camera's own name, or the deck's stand-in when it has none.
std::string cameraSub(const std::optional<std::string>& cameraName);

// How many entries of `daysDirectory` have set-aside names (DayStore::isSetAsideName; entries of every kind, subfolders not
// searched); 0 when the folder is absent or cannot be listed.
int countCorrupt(const std::optional<std::filesystem::path>& daysDirectory);

// One pill of a choice: its label, whether it shows as selected, and the value it sets.
template <typename E>
struct PillChoice {
    std::string_view label;
    bool selected = false;
    E value;
};

// The pills of `labels`, the one of `current` selected; none when there is no current value.
template <typename E>
std::vector<PillChoice<E>> pillChoices(std::span<const std::pair<E, std::string_view>> labels,
                                       std::type_identity_t<std::optional<E>> current) {
    std::vector<PillChoice<E>> choices;
    for (const auto& [value, label] : labels) choices.push_back({label, value == current, value});
    return choices;
}

// The pill labels of each choice, in on-screen order.
std::span<const std::pair<MenuNumber, std::string_view>> menuNumberLabels();
std::span<const std::pair<IconStyle, std::string_view>> iconStyleLabels();
std::span<const std::pair<WeightUnit, std::string_view>> unitLabels();
std::span<const std::pair<NudgeStyle, std::string_view>> nudgeStyleLabels();
std::span<const std::pair<RetentionPolicy, std::string_view>> retentionLabels();
// A keep period in words, as lines about it name it ("30 days", "Keep all"); its pill's label is the short form.
std::string_view retentionInWords(RetentionPolicy policy);

}  // namespace ostrel::SettingsLines
