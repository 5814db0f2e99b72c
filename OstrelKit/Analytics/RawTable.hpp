#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace ostrel {

// One table per enumeration that reaches text: each case with its raw string, in declaration order.
template <typename E, std::size_t N>
using RawTable = std::array<std::pair<E, std::string_view>, N>;

template <typename E, std::size_t N>
constexpr std::string_view rawOf(const RawTable<E, N>& table, E value) {
    for (const auto& [c, raw] : table)
        if (c == value) return raw;
    return {};
}

// Unknown strings decode to nothing.
template <typename E, std::size_t N>
constexpr std::optional<E> caseOf(const RawTable<E, N>& table, std::string_view raw) {
    for (const auto& [c, r] : table)
        if (r == raw) return c;
    return std::nullopt;
}

}  // namespace ostrel
