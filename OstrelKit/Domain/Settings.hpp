#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "Analytics/OstrelJSON.hpp"

namespace ostrel {

// ---- Raw names of enumerations that reach text ----------------------------------------------
//
// Each such enumeration specialises RawNames with one table, in declaration order, that pairs every
// case with its raw string. Everything else (case -> text, text -> case, the list of all cases, the
// JSON form as a single string) is derived from that one table.
template <typename E>
struct RawNames;

template <typename E>
concept HasRawNames = requires {
    RawNames<E>::table;
};

template <HasRawNames E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [c, raw] : RawNames<E>::table)
        if (c == value) return raw;
    return {};
}

// The case whose raw string is exactly `raw` (letter case and spaces count); nothing otherwise.
template <HasRawNames E>
constexpr std::optional<E> fromRaw(std::string_view raw) {
    for (const auto& [c, name] : RawNames<E>::table)
        if (name == raw) return c;
    return std::nullopt;
}

// Every case in declaration order.
template <HasRawNames E>
constexpr auto allCases() {
    constexpr auto& table = RawNames<E>::table;
    std::array<E, table.size()> cases{};
    for (std::size_t i = 0; i < table.size(); ++i) cases[i] = table[i].first;
    return cases;
}

// The coded form of such an enumeration: a single JSON string holding the raw value.
template <HasRawNames E>
OstrelJSON::Json rawJson(E value) {
    return OstrelJSON::Json(std::string(rawValue(value)));
}

// Reads the coded form; any string that is no raw value, or a non-string, fails with DecodeError.
template <HasRawNames E>
E readRaw(const OstrelJSON::Json& value, std::string_view what = "value") {
    auto text = OstrelJSON::readString(value, what);
    if (auto c = fromRaw<E>(text)) return *c;
    throw OstrelJSON::DecodeError(std::string(what) + ": unknown value \"" + text + "\"");
}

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
