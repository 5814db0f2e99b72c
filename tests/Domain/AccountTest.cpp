/*
 * Tests the account domain types: AccountInfo's JSON round trip and its refusal of malformed
 * input, exact parsing of AuthProvider raw strings, AuthError equality and the default AuthState.
 * Every JSON case uses the same sign-in instant, written out as the signedInAt text.
 */
#include "Domain/Account.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Json = OstrelJSON::Json;
using namespace std::chrono;

// Must equal the signedInAt text used throughout, so decoded values compare equal to those built
// here.
const Instant signedIn = Instant(sys_days(2026y / March / 1) + 8h + 15min);

TEST(AccountInfo, CodedFormKeepsItsOwnKeySpelling) {
    const AccountInfo withEmail{"u-1", "a@b.example", AuthProvider::apple, signedIn};
    // The text is compared exactly, so key order, the lack of spaces and the userID spelling are
    // all checked; an absent e-mail leaves its key out entirely.
    EXPECT_EQ(withEmail.encode().value(),
              R"({"email":"a@b.example","provider":"apple","signedInAt":"2026-03-01T08:15:00Z","userID":"u-1"})");
    const AccountInfo withoutEmail{"u-2", std::nullopt, AuthProvider::email, signedIn};
    EXPECT_EQ(withoutEmail.encode().value(),
              R"({"provider":"email","signedInAt":"2026-03-01T08:15:00Z","userID":"u-2"})");
    // Both encoded forms must decode back to values equal to the originals.
    for (const auto& info : {withEmail, withoutEmail}) {
        auto decoded = AccountInfo::decode(info.encode().value());
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value(), info);
    }
}

TEST(AccountInfo, MissingOrNullEmailDecodesToNoEmail) {
    for (const char* text : {R"({"userID":"u","provider":"email","signedInAt":"2026-03-01T08:15:00Z"})",
                             R"({"userID":"u","email":null,"provider":"email","signedInAt":"2026-03-01T08:15:00Z"})"}) {
        SCOPED_TRACE(text);
        auto decoded = AccountInfo::decode(text);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value(), (AccountInfo{"u", std::nullopt, AuthProvider::email, signedIn}));
    }
}

TEST(AccountInfo, DecodingRefusesMissingWrongOrRenamedMembers) {
    // Each text breaks one rule only, so every rule is checked by itself; the last is an array,
    // not an object.
    const char* cases[] = {
        R"({"provider":"email","signedInAt":"2026-03-01T08:15:00Z"})",                         // no userID
        R"({"user_id":"u","provider":"email","signed_in_at":"2026-03-01T08:15:00Z"})",         // snake-case keys
        R"({"userId":"u","provider":"email","signedInAt":"2026-03-01T08:15:00Z"})",            // other spelling
        R"({"userID":"u","signedInAt":"2026-03-01T08:15:00Z"})",                               // no provider
        R"({"userID":"u","provider":"Apple","signedInAt":"2026-03-01T08:15:00Z"})",            // unknown provider
        R"({"userID":"u","provider":"email"})",                                                // no time
        R"({"userID":"u","provider":"email","signedInAt":"yesterday"})",                       // not a date
        R"({"userID":7,"provider":"email","signedInAt":"2026-03-01T08:15:00Z"})",              // not a string
        R"({"userID":"u","email":7,"provider":"email","signedInAt":"2026-03-01T08:15:00Z"})",  // e-mail not a string
        R"(["u","email"])",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(AccountInfo::decode(text).ok());
    }
}

TEST(AuthProvider, OnlyTheExactRawStringsNameAProvider) {
    EXPECT_EQ(fromRaw<AuthProvider>("apple"), AuthProvider::apple);
    EXPECT_EQ(fromRaw<AuthProvider>("email"), AuthProvider::email);
    // Matching is exact: other case, surrounding spaces, another spelling and the empty string all
    // give no provider.
    for (const char* stranger : {"Apple", " apple", "apple ", "EMAIL", "e-mail", ""}) {
        SCOPED_TRACE(stranger);
        EXPECT_EQ(fromRaw<AuthProvider>(stranger), std::nullopt);
    }
}

TEST(AuthError, EqualWhenCaseAndMessageAreEqual) {
    using E = AuthError;
    // Errors are equal only when both the alternative and its message match; alternatives without
    // a message compare by alternative alone.
    EXPECT_EQ((E{E::Network{"a"}}), (E{E::Network{"a"}}));
    EXPECT_NE((E{E::Network{"a"}}), (E{E::Network{"b"}}));
    EXPECT_NE((E{E::Network{"a"}}), (E{E::Unknown{"a"}}));
    EXPECT_NE((E{E::SigningUnavailable{"a"}}), (E{E::Unknown{"a"}}));
    EXPECT_EQ((E{E::Canceled{}}), (E{E::Canceled{}}));
    EXPECT_NE((E{E::Canceled{}}), (E{E::InvalidCredentials{}}));
}

TEST(AuthState, ASessionStartsAsAGuest) {
    // A default-constructed AuthState holds the Guest alternative.
    EXPECT_TRUE(std::holds_alternative<AuthState::Guest>(AuthState{}.state));
}

}  // namespace
}  // namespace ostrel
