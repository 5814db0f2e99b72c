/*
 * Tests how SessionModel settles the session a restore reports against the auth state set while
 * that restore is pending, and how often it raises its two signals. Most tests drive a
 * FakeAuthService through ServedModel. The test starts an action and answers it by hand, so each
 * order of action start, action answer and restore answer is set up exactly. One test runs the
 * real SupabaseAuthService against a fake HTTP backend that holds back its token-renewal reply,
 * and checks the token store as well as the model. Results reach the model only through apply and
 * setAuth, as the test's own callbacks pass them on.
 */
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

// Whom the model holds as signed in, by user identifier.
std::optional<std::string> signedInAs(const SessionModel& model) {
    // Maps the held account to its userID, so cases compare whom the model holds by identifier
    // alone; a guest gives nullopt.
    return model.account() ? std::optional(model.account()->userID) : std::nullopt;
}

// Bundles a model with the fake service it owns and counters of its two signals. The service is
// declared before the model, so it exists when the model takes ownership of it, and the raw
// pointer drives the fake for as long as the model lives. The connected lambdas capture this, so
// an instance must stay where it was built, which is why each loop iteration constructs a fresh
// one in place.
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
    // A model built with no service has nothing to wait for, so restore calls its completion at
    // once and leaves the default guest state with no notice.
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
    // Only a signed-in user whose restore finds no session raises the expiry notice. A guest who
    // finds none stays a guest without it, and a restore that finds another account replaces the
    // held one silently.
    const Case cases[] = {
        {"guest, none found", std::nullopt, std::nullopt, std::nullopt, false},
        {"guest, found", std::nullopt, sampleAccount(), sampleAccount(), false},
        {"signed in, none found", sampleAccount(), std::nullopt, std::nullopt, true},
        {"signed in, another found", sampleAccount(), other, other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServedModel served;
        // Set straight on the model with no service action, this earlier sign-in does not outrank
        // the restore: the restore's answer decides, as the after column shows.
        if (c.before) served.model.setAuth({AuthState::SignedIn{*c.before}});
        bool done = false;
        served.model.restore([&] { done = true; });
        EXPECT_FALSE(done);  // waits for the service
        served.service->answerRestore(c.found);
        EXPECT_TRUE(done);
        EXPECT_EQ(served.model.account(), c.after);
        EXPECT_EQ(served.model.sessionExpiredNotice(), c.notice);
        // The notice signal fires only when the notice turns on, so a case without the notice sees
        // no emission at all.
        EXPECT_EQ(served.expiryNotices, c.notice ? 1 : 0);
    }
}

// The launch's restore answers seconds after the sign-in window already works. Whichever service runs them, what
// changed the stored session since the model was made outranks the restore's answer, even when it started before
// the restore began; an attempt that changed nothing leaves the restored session. Each action's answer reaches the
// model as the sign-in window and the account pane pass it on.
TEST(SessionModelTest, OnlyASessionChangeSinceLaunchOutranksTheRestore) {
    const AccountInfo restored = sampleAccount();
    const AccountInfo chosen = sampleAccount("BBBBBBBB-0000-4000-8000-000000000000", "b@example.com");
    const std::string a = restored.userID;
    const std::string b = chosen.userID;
    using Start = std::function<void(ServedModel&)>;
    using Answer = std::function<void(FakeAuthService&)>;
    // Builds a sign-in callback that hands the service's result to the model through apply, as the
    // sign-in window would; s outlives the callback because every answer is given within the
    // iteration that built s.
    const auto applied = [](ServedModel& s) { return [&s](AccountResult r) { s.model.apply(std::move(r)); }; };
    const Start apple = [&](ServedModel& s) { s.service->signInWithApple(applied(s)); };
    const Start signIn = [&](ServedModel& s) { s.service->signIn("b@example.com", "pw", applied(s)); };
    const Start creation = [&](ServedModel& s) { s.service->createAccount("b@example.com", "pw", applied(s)); };
    // Sign-out moves the model to guest whatever the revocation returns, so even an offline one
    // ends with nobody signed in.
    const Start signOut = [](ServedModel& s) {
        s.service->signOut([&s](AuthResult) { s.model.setAuth({AuthState::Guest{}}); });
    };
    // Deletion leaves the model as it was unless it succeeded, which is why the offline deletion
    // case still holds a.
    const Start deletion = [](ServedModel& s) {
        s.service->deleteAccount([&s](AuthResult r) {
            if (r.ok()) s.model.setAuth({AuthState::Guest{}});
        });
    };
    // A password reset touches no session, so it stands for an action that must not outrank the
    // restore.
    const Start reset = [](ServedModel& s) { s.service->resetPassword("b@example.com", [](AuthResult) {}); };
    // account and ended build answers the test feeds the fake by hand, so the timing, not the
    // service, chooses when each result arrives.
    const auto account = [](AccountResult r) { return [r](FakeAuthService& f) { f.answerAccount(r); }; };
    const auto ended = [](AuthResult r) { return [r](FakeAuthService& f) { f.answerDone(r); }; };
    const AuthError canceled{AuthError::Canceled{}};
    const AuthError invalid{AuthError::InvalidCredentials{}};
    const AuthError offline{AuthError::Network{"offline"}};
    struct Case {
        const char* name;
        Start start;
        Answer answer;
        std::optional<std::string> after;  // whom the model holds
    };
    // after is b only where a sign-in or creation succeeded, nobody where a sign-out or successful
    // deletion ran, and a otherwise: a failed or session-free action lets the restore's account
    // stand.
    const Case cases[] = {
        {"apple, signed in", apple, account(chosen), b},
        {"apple, cancelled", apple, account(failure(canceled)), a},
        {"sign-in, signed in", signIn, account(chosen), b},
        {"sign-in, wrong password", signIn, account(failure(invalid)), a},
        {"creation, created", creation, account(chosen), b},
        {"creation, offline", creation, account(failure(offline)), a},
        {"sign-out", signOut, ended(Unit{}), std::nullopt},
        {"sign-out, revocation offline", signOut, ended(failure(offline)), std::nullopt},
        {"deletion, deleted", deletion, ended(Unit{}), std::nullopt},
        {"deletion, offline", deletion, ended(failure(offline)), a},
        {"password reset", reset, ended(Unit{}), a},
    };
    struct Timing {
        const char* name;
        bool startsBefore;   // the action, before the restore begins
        bool answersBefore;  // its answer, before the restore begins
    };
    // In every timing the restore's answer comes last, at answerRestore; the timings differ only
    // in whether the action's start and answer fall before or after restore() is called.
    const Timing timings[] = {
        {"started and answered before the restore began", true, true},
        {"started before the restore began, answered during it", true, false},
        {"started and answered during the restore", false, false},
    };
    for (const Timing& t : timings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + t.name);
            ServedModel served;
            if (t.startsBefore) c.start(served);
            if (t.answersBefore) c.answer(*served.service);
            bool done = false;
            served.model.restore([&] { done = true; });
            if (!t.startsBefore) c.start(served);
            if (!t.answersBefore) c.answer(*served.service);
            // The restore answers with a's account in every case, so any other result in after
            // comes from the action outranking it.
            served.service->answerRestore(restored);
            EXPECT_TRUE(done);
            EXPECT_EQ(signedInAs(served.model), c.after);
            // No case here ends a signed-in session through the restore, so the expiry notice
            // stays off even after a sign-out.
            EXPECT_FALSE(served.model.sessionExpiredNotice());
        }
    }
}

// The launch's restore renews A's stored session, and the backend answers only after the user has acted in the
// sign-in window or the account pane. A choice the user made stays, in the model and in the token store, whether
// the late answer is the renewed session or its refusal; an attempt that failed leaves A's renewed session.
TEST(SessionModelTest, ALateRestoreNeverOverridesANewerSessionChange) {
    const std::string idA = "AAAAAAAA-1111-4222-8333-944455556666";
    const std::string idB = "BBBBBBBB-1111-4222-8333-944455556666";
    const std::string renew = "/auth/v1/token?grant_type=refresh_token";
    const std::string password = "/auth/v1/token?grant_type=password";
    const std::string logout = "/auth/v1/logout?scope=global";
    enum class Action { none, signIn, failedSignIn, signOut, unansweredSignOut, deletion };
    struct Case {
        const char* name;
        Action action;
        bool beforeTheRestore;  // started before the restore began, else while its renewal is held
        int renewalStatus;
        std::optional<std::string> account;  // the model's
        std::optional<std::string> stored;   // the stored session's access token
    };
    const Case cases[] = {
        {"no action: the restore applies", Action::none, false, 200, idA, "access-A-renewed"},
        {"signed in, started before the restore began", Action::signIn, true, 200, idB, "access-B"},
        {"signed in meanwhile", Action::signIn, false, 200, idB, "access-B"},
        {"signed in meanwhile, renewal refused", Action::signIn, false, 400, idB, "access-B"},
        {"wrong password meanwhile", Action::failedSignIn, false, 200, idA, "access-A-renewed"},
        {"signed out meanwhile", Action::signOut, false, 200, std::nullopt, std::nullopt},
        {"signing out meanwhile, revocation unanswered", Action::unansweredSignOut, false, 200, std::nullopt,
         std::nullopt},
        {"deleted meanwhile", Action::deletion, false, 200, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAuthBackend backend;
        FakeClock clock;
        const std::int64_t nowS = unixSecondsFloor(clock.now());
        auto tokens = std::make_shared<MemoryTokenStore>();
        // A's stored session is seeded with an expiry ten seconds past the fake clock's now, and
        // the test then requires the restore to send a renewal request.
        tokens->write(test::sessionAnswer(idA, "access-A", nowS + 10), [] {});
        // The renewal either succeeds with a new token for A valid for an hour, or is refused with
        // a 400, so both kinds of late answer are covered.
        backend.route(renew,
                      c.renewalStatus == 200
                          ? test::FakeAuthBackend::Reply{200, test::sessionAnswer(idA, "access-A-renewed", nowS + 3600)}
                          : test::FakeAuthBackend::Reply{400, R"({"error_code":"refresh_token_not_found"})"});
        backend.route(password,
                      c.action == Action::failedSignIn
                          ? test::FakeAuthBackend::Reply{400, R"({"error_code":"invalid_credentials",)"
                                                              R"("msg":"Invalid login credentials"})"}
                          : test::FakeAuthBackend::Reply{200, test::sessionAnswer(idB, "access-B", nowS + 3600)});
        // A hanging logout keeps the revocation open for the whole case, showing that the local
        // sign-out counts before the backend confirms it.
        backend.route(logout, c.action == Action::unansweredSignOut ? test::FakeAuthBackend::Reply{.hang = true}
                                                                    : test::FakeAuthBackend::Reply{204, ""});
        backend.route("/functions/v1/delete-account", {200, "{}"});
        // holdNext keeps the renewal reply back until release(), so the action can run and finish
        // while the restore is still waiting.
        backend.holdNext(renew);
        SupabaseAuthService::Options options;
        options.tokens = tokens;
        options.clock = &clock;
        options.timeoutS = 10;
        std::optional<AccountResult> signedIn;
        std::optional<AuthResult> ended;
        // The model owns the real service; service refers to that same instance, so the actions
        // run through the service whose restore is pending.
        SessionModel model{SupabaseAuthService::create({backend.url(), "anon"}, options)};
        AuthService& service = *model.service();
        // Runs the event loop until the backend has seen a request for target, and returns what
        // runEventsUntil reports, which the ASSERTs require to be true.
        const auto asked = [&](const std::string& target) {
            return test::runEventsUntil([&] {
                for (const auto& request : backend.requests()) {
                    if (request.target == target) return true;
                }
                return false;
            });
        };

        // The answers reach the model as the sign-in window and the account pane pass them on.
        const auto start = [&] {
            switch (c.action) {
                case Action::none:
                    break;
                case Action::signIn:
                case Action::failedSignIn:
                    service.signIn("b@example.com", "pass-word", [&](AccountResult r) {
                        model.apply(r);
                        signedIn = std::move(r);
                    });
                    break;
                case Action::signOut:
                case Action::unansweredSignOut:
                    service.signOut([&](AuthResult r) {
                        model.setAuth({AuthState::Guest{}});
                        ended = std::move(r);
                    });
                    break;
                case Action::deletion:
                    service.deleteAccount([&](AuthResult r) {
                        if (r.ok()) model.setAuth({AuthState::Guest{}});
                        ended = std::move(r);
                    });
                    break;
            }
        };

        // Only the sign-in case marked beforeTheRestore starts here; its answer is awaited below
        // like the others, once the held renewal has been requested.
        if (c.beforeTheRestore) start();
        bool restored = false;
        model.restore([&] { restored = true; });
        ASSERT_TRUE(asked(renew));  // the renewal is held
        if (!c.beforeTheRestore) start();
        if (c.action == Action::unansweredSignOut) {
            ASSERT_TRUE(asked(logout));  // the local session is gone, the revocation still open
        } else if (c.action != Action::none) {
            ASSERT_TRUE(test::runEventsUntil([&] { return signedIn || ended; }));
            // Only the successful sign-in yields an ok AccountResult; a wrong password arrives but
            // is not ok, and the sign-out and deletion cases fill ended instead.
            EXPECT_EQ(signedIn && signedIn->ok(), c.action == Action::signIn);
        }
        // Every action has had its answer while the restore still waits on its renewal.
        EXPECT_FALSE(restored);
        // Releasing the renewal lets the late answer arrive only now, after the model already
        // reflects the action.
        backend.release();
        ASSERT_TRUE(test::runEventsUntil([&] { return restored; }));

        EXPECT_EQ(signedInAs(model), c.account);
        EXPECT_FALSE(model.sessionExpiredNotice());
        // The stored session is decoded against the fake clock; an empty store gives nullopt, so a
        // signed-out case expects no access token at all.
        const auto stored =
            tokens->contents() ? supabase::decodeSession(*tokens->contents(), clock.now()) : std::nullopt;
        EXPECT_EQ(stored ? std::optional(stored->accessToken) : std::nullopt, c.stored);
    }
}

TEST(SessionModelTest, ExpiryNoticeIsNotifiedOnceAndStays) {
    ServedModel served;
    // Twice a signed-in user's restore finds no session, so the notice is set twice in a row.
    for (int i = 0; i < 2; ++i) {
        served.model.setAuth({AuthState::SignedIn{sampleAccount()}});
        served.model.restore();
        served.service->answerRestore(std::nullopt);
    }
    // A later restore that finds an account does not clear the notice, and the count of one shows
    // that the second loss emitted nothing.
    served.model.restore();
    served.service->answerRestore(sampleAccount());
    EXPECT_TRUE(served.model.sessionExpiredNotice());
    EXPECT_EQ(served.expiryNotices, 1);
}

TEST(SessionModelTest, ApplySignsInOrHandsTheErrorBack) {
    ServedModel served;
    // apply returns the error to hand back, empty on success, so a successful result tests false.
    EXPECT_FALSE(served.model.apply(sampleAccount()));
    EXPECT_EQ(served.model.account(), sampleAccount());
    // A different account, with another provider, replaces the held one.
    const AccountInfo other = sampleAccount("B", "b@example.com", AuthProvider::apple);
    EXPECT_FALSE(served.model.apply(other));
    EXPECT_EQ(served.model.account(), other);

    const AuthError invalid{AuthError::InvalidCredentials{}};
    // A failure goes back to the caller and leaves the held account untouched.
    EXPECT_EQ(served.model.apply(failure(invalid)), invalid);
    EXPECT_EQ(served.model.account(), other);
    // Only the two successful applies notified; the failure emitted no authChanged.
    EXPECT_EQ(served.authNotices, 2);
}

TEST(SessionModelTest, EveryAuthAssignmentNotifies) {
    ServedModel served;
    served.model.setAuth({AuthState::Guest{}});
    // Assigning the same guest state again still emits, so listeners are told of every assignment,
    // not only of a change of value.
    served.model.setAuth({AuthState::Guest{}});
    EXPECT_EQ(served.authNotices, 2);
}

}  // namespace
}  // namespace ostrel
