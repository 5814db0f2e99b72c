#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"

namespace ostrel {

// ---- Settings value types -----------------------------------------------------------------------

enum class WeightUnit { kg, lb };
enum class MenuNumber { fatigue, liveLoad };
enum class IconStyle { color, template_ };
enum class NudgeStyle { gentle, standard, assertive };
enum class RetentionPolicy { d30, d90, y1, forever };
enum class ExportFormat { csv, json };
enum class CrashReportingChoice { ask, always, never };

template <>
struct RawNames<WeightUnit> {
    static constexpr std::array<std::pair<WeightUnit, std::string_view>, 2> table{{
        {WeightUnit::kg, "kg"},
        {WeightUnit::lb, "lb"},
    }};
};
template <>
struct RawNames<MenuNumber> {
    static constexpr std::array<std::pair<MenuNumber, std::string_view>, 2> table{{
        {MenuNumber::fatigue, "fatigue"},
        {MenuNumber::liveLoad, "liveLoad"},
    }};
};
template <>
struct RawNames<IconStyle> {
    static constexpr std::array<std::pair<IconStyle, std::string_view>, 2> table{{
        {IconStyle::color, "color"},
        {IconStyle::template_, "template"},
    }};
};
template <>
struct RawNames<NudgeStyle> {
    static constexpr std::array<std::pair<NudgeStyle, std::string_view>, 3> table{{
        {NudgeStyle::gentle, "gentle"},
        {NudgeStyle::standard, "standard"},
        {NudgeStyle::assertive, "assertive"},
    }};
};
template <>
struct RawNames<RetentionPolicy> {
    static constexpr std::array<std::pair<RetentionPolicy, std::string_view>, 4> table{{
        {RetentionPolicy::d30, "d30"},
        {RetentionPolicy::d90, "d90"},
        {RetentionPolicy::y1, "y1"},
        {RetentionPolicy::forever, "forever"},
    }};
};
template <>
struct RawNames<ExportFormat> {
    static constexpr std::array<std::pair<ExportFormat, std::string_view>, 2> table{{
        {ExportFormat::csv, "csv"},
        {ExportFormat::json, "json"},
    }};
};
template <>
struct RawNames<CrashReportingChoice> {
    static constexpr std::array<std::pair<CrashReportingChoice, std::string_view>, 3> table{{
        {CrashReportingChoice::ask, "ask"},
        {CrashReportingChoice::always, "always"},
        {CrashReportingChoice::never, "never"},
    }};
};

// The unit the user's locale measures in: pounds under the US measurement system, else kilograms.
// Read from the process environment (LC_ALL, LC_MEASUREMENT, LANG) at each call.
WeightUnit weightUnitFromLocale();
// The same rule for a given locale name such as "en_US.UTF-8", "en_GB" or "de_DE".
WeightUnit weightUnitForLocaleName(std::string_view localeName);

// A daily window without nudges, in minutes from local midnight. `endMinute` is not part of the
// window; it is smaller than `startMinute` for a window over midnight and equal to it when empty.
// The ranges of the fields are not checked.
struct QuietHours {
    int startMinute = 0;
    int endMinute = 0;

    // {"end_minute":..,"start_minute":..} through the shared coder; both required integers.
    OstrelJSON::Json toJson() const;
    static QuietHours fromJson(const OstrelJSON::Json& json);

    bool operator==(const QuietHours&) const = default;
};

}  // namespace ostrel
