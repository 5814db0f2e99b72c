/*
 * Makes, prints and reads 128-bit identifiers. random fills all 16 bytes from the kernel and then
 * stamps the version and variant bits. parse and the two printers share one layout: a dash after
 * the 4th, 6th, 8th and 10th byte, which puts dashes at text offsets 8, 13, 18 and 23.
 */
#include "Foundation/Uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <random>
#include <stdexcept>

namespace ostrel {

Uuid Uuid::random() {
    // The kernel's random source directly: identifiers are needed by the small server too, which should not
    // have to load a crypto library for them.
    Uuid id;
    // getrandom may return fewer bytes than asked for, or be interrupted by a signal, so the loop
    // keeps asking for the rest until all 16 bytes are set.
    size_t filled = 0;
    while (filled < id.bytes.size()) {
        ssize_t n = ::getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // On any other error, every byte is drawn again from std::random_device, so bytes
            // already filled are overwritten; each draw keeps only its low 8 bits.
            std::random_device device;
            for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
            break;
        }
        filled += static_cast<size_t>(n);
    }
    // The version nibble becomes 4, so byte 6 of 0xAB turns into 0x4B; byte 8's top two bits
    // become 10, so 0xFF turns into 0xBF.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool isDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

std::string format(const Uuid& id, const char* digits) {
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < id.bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[id.bytes[i] >> 4]);
        out.push_back(digits[id.bytes[i] & 0x0F]);
    }
    return out;
}
}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    size_t byte = 0;
    // No hex pair spans a dash, so text[i + 1] stays within the 36 characters and exactly 16 bytes
    // are filled; "0a" gives 10.
    for (size_t i = 0; i < 36;) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = hexValue(text[i]);
        int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        id.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return id;
}

std::string Uuid::toString() const { return format(*this, "0123456789ABCDEF"); }
std::string Uuid::toLowerString() const { return format(*this, "0123456789abcdef"); }

}  // namespace ostrel
