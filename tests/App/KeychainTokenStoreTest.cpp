/*
 * Checks where the token store keeps a session when no session bus or display is present. It stays
 * only in the running process's memory and never in a file under the test's scratch folder,
 * whether written straight to the store or left by an email sign-in through the auth service
 * against a fake backend.
 */
#include <gtest/gtest.h>

#include "Account/SupabaseAuthService.hpp"
#include "Account/TokenStore.hpp"
#include "AwaitAnswer.hpp"
#include "FakeAuthBackend.hpp"
#include "ScopedOverrides.hpp"
#include "SecretScan.hpp"

namespace ostrel {
namespace {

// No session bus at all: nothing to reach a Secret Service through.
struct NoBus {
    test::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    test::ScopedEnv display{"DISPLAY", std::nullopt};
};

// A store that never answers gives "no answer", so the test fails instead of mistaking it for an
// empty store.
std::optional<std::string> readBack(TokenStore& store) {
    return test::awaitAnswer<std::optional<std::string>>([&](auto done) { store.read(done); }).value_or("no answer");
}

TEST(KeychainTokenStoreTest, WithoutABusTheSessionLivesInMemoryOnly) {
    NoBus noBus;
    KeychainTokenStore store;
    bool written = false;
    store.write("session-secret-1", [&] { written = true; });
    ASSERT_TRUE(test::runEventsUntil([&] { return written; }));
    EXPECT_EQ(readBack(store), "session-secret-1");
    // A fresh store stands for the next run: it finds no session, so nothing outlived the first
    // store's memory.
    KeychainTokenStore nextRun;
    EXPECT_EQ(readBack(nextRun), std::nullopt);
    EXPECT_TRUE(test::filesHolding(test::scratchRoot(), {"session-secret-1"}).empty());
}

TEST(KeychainTokenStoreTest, AfterAnEmailSignInNoFileHoldsATokenOrThePassword) {
    NoBus noBus;
    test::FakeAuthBackend backend;
    backend.route("/auth/v1/token?grant_type=password",
                  {200, R"({"access_token":"access-tok-77","refresh_token":"refresh-tok-77","expires_at":9999999999,)"
                        R"("user":{"id":"u1","email":"mira@example.com"}})"});
    auto service = SupabaseAuthService::create({backend.url(), "anon"});  // the real token store
    ASSERT_TRUE(service);
    auto result =
        test::awaitAnswer<AccountResult>([&](auto done) { service->signIn("mira@example.com", "pass-word-77", done); });
    ASSERT_TRUE(result && result->ok());
    // The scan covers both tokens from the backend's reply and the password that was typed.
    EXPECT_TRUE(test::filesHolding(test::scratchRoot(), {"access-tok-77", "refresh-tok-77", "pass-word-77"}).empty());
}

}  // namespace
}  // namespace ostrel
