#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// How the user signed in.
enum class AuthProvider { apple, email };

template <>
struct RawNames<AuthProvider> {
    static constexpr std::array<std::pair<AuthProvider, std::string_view>, 2> table{{
        {AuthProvider::apple, "apple"},
        {AuthProvider::email, "email"},
    }};
};

// The signed-in account.
struct AccountInfo {
    std::string userID;
    std::optional<std::string> email;
    AuthProvider provider = AuthProvider::email;
    Instant signedInAt{};  // the moment of sign-in or of restoring the session

    // Keys exactly "userID", "email" (only when present), "provider", "signedInAt": this record keeps
    // its own key spelling and does not take the shared coder's snake-case conversion.
    OstrelJSON::Json toJson() const;
    // userID, provider and signedInAt are required; a missing or null email gives no e-mail.
    // Throws OstrelJSON::DecodeError.
    static AccountInfo fromJson(const OstrelJSON::Json& json);

    Result<std::string, OstrelJSON::EncodeError> encode() const;
    static Result<AccountInfo, OstrelJSON::DecodeError> decode(std::string_view text);

    bool operator==(const AccountInfo&) const = default;
};

// The account state of the session; a session starts as a guest.
struct AuthState {
    struct SignedIn {
        AccountInfo account;
        bool operator==(const SignedIn&) const = default;
    };
    struct Guest {
        bool operator==(const Guest&) const = default;
    };
    std::variant<SignedIn, Guest> state = Guest{};

    bool operator==(const AuthState&) const = default;
};

// Why signing in or an account operation failed. Messages are filled by whoever raises the error;
// two errors are equal when their cases and messages are.
struct AuthError {
    struct SigningUnavailable {
        std::string message;
        bool operator==(const SigningUnavailable&) const = default;
    };
    struct Network {
        std::string message;
        bool operator==(const Network&) const = default;
    };
    struct Unknown {
        std::string message;
        bool operator==(const Unknown&) const = default;
    };
    struct Canceled {
        bool operator==(const Canceled&) const = default;
    };
    struct InvalidCredentials {
        bool operator==(const InvalidCredentials&) const = default;
    };
    std::variant<SigningUnavailable, Network, Unknown, Canceled, InvalidCredentials> reason;

    bool operator==(const AuthError&) const = default;
};

}  // namespace ostrel
