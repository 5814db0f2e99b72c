#pragma once
#include <string>
#include <string_view>

#include "Account/AuthService.hpp"

namespace ostrel {

// The one-time value of a Sign in with Apple request: the identity provider sees only its hash, the backend gets
// the raw value with the token. A failing generator gives no nonce at all, never a weak one.
struct NonceGenerator {
    // 32 bytes from the secure random generator as 64 lower-case hexadecimal digits.
    static Result<std::string, AuthError> rawNonce();
    // SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
    static Result<std::string, AuthError> sha256(std::string_view text);
};

}  // namespace ostrel
