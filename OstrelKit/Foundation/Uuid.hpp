#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// A 128-bit identifier, written in the canonical 8-4-4-4-12 form with upper-case hexadecimal.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A random (version 4) identifier from the system's secure random source.
    static Uuid random();
    // Reads the 36-character form, upper- or lower-case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);
    std::string toString() const;
    std::string toLowerString() const;

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;
};

}  // namespace ostrel
