#include <gtest/gtest.h>

#include <functional>

#include "Account/SessionModel.hpp"
#include "Account/SupabaseAuthService.hpp"
#include "AwaitAnswer.hpp"
#include "FakeAuthBackend.hpp"
#include "FakeAuthService.hpp"

namespace ostrel {
namespace {

using test::FakeAuthService;
using test::sampleAccount;

struct ServedModel {
    FakeAuthService* service = new FakeAuthService;
    SessionModel model{std::unique_ptr<AuthService>(service)};
    int authNotices = 0;
    int expiryNotices = 0;
    ServedModel() {
        QObject::connect(&model, &SessionModel::authChanged, [this] { ++authNotices; });
        QObject::connect(&model, &SessionModel::sessionExpiredNoticeChanged, [this] { ++expiryNotices; });
    }
};

TEST(SessionModelTest, WithoutAServiceRestoreChangesNothing) {
    SessionModel model;
    bool done = false;
    model.restore([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(model.auth(), AuthState{});
    EXPECT_FALSE(model.sessionExpiredNotice());
}

TEST(SessionModelTest, RestoreTransitions) {
    const AccountInfo other = sampleAccount("AAAAAAAA-0000-4000-8000-000000000000", "other@example.com");
    struct Case {
        const char* name;
        std::optional<AccountInfo> before;
        std::optional<AccountInfo> found;
        std::optional<AccountInfo> after;
        bool notice;
    };
    const Case cases[] = {
        {"guest, none found", std::nullopt, std::nullopt, std::nullopt, false},
        {"guest, found", std::nullopt, sampleAccount(), sampleAccount(), false},
        {"signed in, none found", sampleAccount(), std::nullopt, std::nullopt, true},
        {"signed in, another found", sampleAccount(), other, other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServedModel served;
        if (c.before) served.model.setAuth({AuthState::SignedIn{*c.before}});
        bool done = false;
        served.model.restore([&] { done = true; });
        EXPECT_FALSE(done);  // waits for the service
        served.service->answerRestore(c.found);
        EXPECT_TRUE(done);
        EXPECT_EQ(served.model.account(), c.after);
        EXPECT_EQ(served.model.sessionExpiredNotice(), c.notice);
        EXPECT_EQ(served.expiryNotices, c.notice ? 1 : 0);
    }
}

// Whichever service runs them, all the account actions count: a restore's answer after one of them started is
// dropped, even one that found an account. A password-reset request is no such action.
TEST(SessionModelTest, RestoreAnsweredAfterAnAccountActionStartedChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(AuthService&)> start;
        bool dropped;
    };
    const auto ignoreAccount = [](AccountResult) {};
    const auto ignore = [](AuthResult) {};
    const Case cases[] = {
        {"apple", [&](AuthService& s) { s.signInWithApple(ignoreAccount); }, true},
        {"sign-in", [&](AuthService& s) { s.signIn("b@example.com", "pw", ignoreAccount); }, true},
        {"creation", [&](AuthService& s) { s.createAccount("b@example.com", "pw", ignoreAccount); }, true},
        {"sign-out", [&](AuthService& s) { s.signOut(ignore); }, true},
        {"deletion", [&](AuthService& s) { s.deleteAccount(ignore); }, true},
        {"password reset", [&](AuthService& s) { s.resetPassword("b@example.com", ignore); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServedModel served;
        bool done = false;
        served.model.restore([&] { done = true; });
        c.start(*served.service);
        served.service->answerRestore(sampleAccount());
        EXPECT_TRUE(done);
        EXPECT_EQ(served.model.account(), c.dropped ? std::nullopt : std::optional(sampleAccount()));
        EXPECT_EQ(served.authNotices, c.dropped ? 0 : 1);
    }
}

// The launch's restore renews A's stored session, and the backend answers only after the user has acted in the
// sign-in window or the account pane. The user's newer choice stays, in the model and in the token store, whether
// the late answer is the renewed session or its refusal.
TEST(SessionModelTest, ALateRestoreNeverOverridesANewerAccountAction) {
    const std::string idA = "AAAAAAAA-1111-4222-8333-944455556666";
    const std::string idB = "BBBBBBBB-1111-4222-8333-944455556666";
    const std::string renew = "/auth/v1/token?grant_type=refresh_token";
    enum class Action { none, signIn, signOut, deletion };
    struct Case {
        const char* name;
        Action action;
        int renewalStatus;
        std::optional<std::string> account;  // the model's
        std::optional<std::string> stored;   // the stored session's access token
    };
    const Case cases[] = {
        {"no action: the restore applies", Action::none, 200, idA, "access-A-renewed"},
        {"signed in meanwhile", Action::signIn, 200, idB, "access-B"},
        {"signed in meanwhile, renewal refused", Action::signIn, 400, idB, "access-B"},
        {"signed out meanwhile", Action::signOut, 200, std::nullopt, std::nullopt},
        {"deleted meanwhile", Action::deletion, 200, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAuthBackend backend;
        FakeClock clock;
        const std::int64_t nowS = unixSecondsFloor(clock.now());
        auto tokens = std::make_shared<MemoryTokenStore>();
        tokens->write(test::sessionAnswer(idA, "access-A", nowS + 10), [] {});
        backend.route(renew,
                      c.renewalStatus == 200
                          ? test::FakeAuthBackend::Reply{200, test::sessionAnswer(idA, "access-A-renewed", nowS + 3600)}
                          : test::FakeAuthBackend::Reply{400, R"({"error_code":"refresh_token_not_found"})"});
        backend.route("/auth/v1/token?grant_type=password", {200, test::sessionAnswer(idB, "access-B", nowS + 3600)});
        backend.route("/auth/v1/logout?scope=global", {204, ""});
        backend.route("/functions/v1/delete-account", {200, "{}"});
        backend.holdNext(renew);
        SupabaseAuthService::Options options;
        options.tokens = tokens;
        options.clock = &clock;
        options.timeoutS = 10;
        SessionModel model{SupabaseAuthService::create({backend.url(), "anon"}, options)};
        AuthService& service = *model.service();

        bool restored = false;
        model.restore([&] { restored = true; });
        ASSERT_TRUE(test::runEventsUntil([&] { return !backend.requests().empty(); }));  // the renewal is held

        switch (c.action) {
            case Action::none:
                break;
            case Action::signIn:
                model.apply(*test::awaitAnswer<AccountResult>(
                    [&](auto done) { service.signIn("b@example.com", "pass-word", done); }));
                break;
            case Action::signOut:
                test::awaitAnswer<AuthResult>([&](auto done) { service.signOut(done); });
                model.setAuth({AuthState::Guest{}});
                break;
            case Action::deletion:
                ASSERT_TRUE(test::awaitAnswer<AuthResult>([&](auto done) { service.deleteAccount(done); })->ok());
                model.setAuth({AuthState::Guest{}});
                break;
        }
        EXPECT_FALSE(restored);
        backend.release();
        ASSERT_TRUE(test::runEventsUntil([&] { return restored; }));

        EXPECT_EQ(model.account() ? std::optional(model.account()->userID) : std::nullopt, c.account);
        EXPECT_FALSE(model.sessionExpiredNotice());
        const auto stored =
            tokens->contents() ? supabase::decodeSession(*tokens->contents(), clock.now()) : std::nullopt;
        EXPECT_EQ(stored ? std::optional(stored->accessToken) : std::nullopt, c.stored);
    }
}

TEST(SessionModelTest, ExpiryNoticeIsNotifiedOnceAndStays) {
    ServedModel served;
    for (int i = 0; i < 2; ++i) {
        served.model.setAuth({AuthState::SignedIn{sampleAccount()}});
        served.model.restore();
        served.service->answerRestore(std::nullopt);
    }
    served.model.restore();
    served.service->answerRestore(sampleAccount());
    EXPECT_TRUE(served.model.sessionExpiredNotice());
    EXPECT_EQ(served.expiryNotices, 1);
}

TEST(SessionModelTest, ApplySignsInOrHandsTheErrorBack) {
    ServedModel served;
    EXPECT_FALSE(served.model.apply(sampleAccount()));
    EXPECT_EQ(served.model.account(), sampleAccount());
    const AccountInfo other = sampleAccount("B", "b@example.com", AuthProvider::apple);
    EXPECT_FALSE(served.model.apply(other));
    EXPECT_EQ(served.model.account(), other);

    const AuthError invalid{AuthError::InvalidCredentials{}};
    EXPECT_EQ(served.model.apply(failure(invalid)), invalid);
    EXPECT_EQ(served.model.account(), other);
    EXPECT_EQ(served.authNotices, 2);
}

TEST(SessionModelTest, EveryAuthAssignmentNotifies) {
    ServedModel served;
    served.model.setAuth({AuthState::Guest{}});
    served.model.setAuth({AuthState::Guest{}});
    EXPECT_EQ(served.authNotices, 2);
}

}  // namespace
}  // namespace ostrel
