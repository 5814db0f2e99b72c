#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/OstrelJSON.hpp"

namespace ostrel {

// Enumerations that reach text (files, events, the snapshot) are named by raw strings.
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

}  // namespace ostrel
