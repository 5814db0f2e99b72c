/*
 * Makes the Sign in with Apple nonce from OpenSSL's RAND_bytes and checks the hex SHA-256 of a
 * text; either failure gives the same Unknown error, never a value.
 */
#include "Account/NonceGenerator.hpp"

#include <openssl/rand.h>

#include <array>

#include "Foundation/Sha256.hpp"

namespace ostrel {

namespace {

constexpr std::size_t hexDigits = 64;

AuthError noNonce() {
    return {AuthError::Unknown{"no secure random nonce"}};
}

}  // namespace

Result<std::string, AuthError> NonceGenerator::rawNonce() {
    std::array<unsigned char, hexDigits / 2> bytes{};
    // RAND_bytes must return exactly 1; anything else yields no nonce.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return failure(noNonce());
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(hexDigits);
    for (unsigned char byte : bytes) {
        // High nibble first: byte 0x3C gives "3c", so 32 bytes give 64 digits.
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0x0F]);
    }
    return out;
}

Result<std::string, AuthError> NonceGenerator::sha256(std::string_view text) {
    std::string digest = sha256Hex(text);
    // A digest of any other length is refused, not passed on.
    if (digest.size() != hexDigits) return failure(noNonce());
    return digest;
}

}  // namespace ostrel
