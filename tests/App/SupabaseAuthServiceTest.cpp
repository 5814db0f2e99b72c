/*
 * Tests the account service against a local fake auth backend. It covers each operation's request
 * target, headers and body keys, and how each answer maps to an outcome. It also covers renewal of
 * stored sessions that are expiring, and whether sign-out and deletion clear the token store. One
 * test drops a renewal that loses a race with a session change; another covers the Apple token
 * path. Nonce generation, bounded error text and error descriptions get tests of their own. The
 * fixture builds services over a fake clock and a replaceable token store, and `answerOf` turns
 * each callback's answer into text so tables can compare outcomes.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Account/NonceGenerator.hpp"
#include "Account/SupabaseAuthService.hpp"
#include "AwaitAnswer.hpp"
#include "FakeAuthBackend.hpp"

namespace ostrel {
namespace {

using OstrelJSON::Json;
using test::FakeAuthBackend;

// Every request made without a user session must carry this key both as `apikey` and as the Bearer
// token.
constexpr const char* anonKey = "anon-public-key";
// Session answers carry this ID in lower case. The outcomes expect it upper-cased (see `upperId`).
constexpr const char* userId = "0f3a2b4c-1111-4222-8333-944455556666";

// A backend session answer for the fixed user. The refresh token defaults to "refresh-1", which a
// renewal must send back.
std::string sessionAnswer(const std::string& access, std::int64_t expiresAtS, Json appMetadata = Json::object(),
                          const std::string& refresh = "refresh-1") {
    return test::sessionAnswer(userId, access, expiresAtS, std::move(appMetadata), refresh);
}

// An empty body gives no keys, as in deletion, which sends none. Otherwise only top-level keys are
// collected, so the tables check which fields were sent, not their values.
std::set<std::string> bodyKeys(const std::string& body) {
    std::set<std::string> keys;
    if (body.empty()) return keys;
    const Json parsed = Json::parse(body);
    for (auto& [key, value] : parsed.items()) keys.insert(key);
    return keys;
}

// A written-out outcome, so one table can hold every operation: "account <ID> <provider>", "ok" or the error.
std::string outcome(const AccountResult& result) {
    // A failure is written with `describe`, a success as "account <ID> <provider>" using the
    // provider's raw name.
    if (!result.ok()) return describe(result.error());
    return "account " + result.value().userID + " " + std::string(rawValue(result.value().provider));
}
std::string outcome(const AuthResult& result) {
    return result.ok() ? "ok" : describe(result.error());
}
// The restore outcome: "none" when no session is found.
std::string outcome(const std::optional<AccountInfo>& found) {
    return found ? "account " + found->userID : "none";
}

class SupabaseAuthServiceTest : public ::testing::Test {
protected:
    FakeAuthBackend backend;
    FakeClock clock;
    // The fixture's own memory store, kept typed so tests can read `contents()` and call `erase`.
    std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
    // The store the services made here use: `tokens`, unless a test sets another.
    std::shared_ptr<TokenStore> store = tokens;

    // Long enough for a loaded test machine; only a backend that never answers is given a short one.
    static constexpr double answeringTimeoutS = 10;
    // A backend told to hang gets 0.3 s, so its network failure arrives quickly.
    static constexpr double hangingTimeoutS = 0.3;

    // A refused configuration marks the test failed but still returns null, so callers must not go
    // on to use it.
    std::unique_ptr<SupabaseAuthService> service(const std::string& url, AppleSignInFlowFactory apple = {},
                                                 double timeoutS = answeringTimeoutS) {
        SupabaseAuthService::Options options;
        options.tokens = store;
        options.clock = &clock;
        options.appleFlow = std::move(apple);
        options.timeoutS = timeoutS;
        auto made = SupabaseAuthService::create({url, anonKey}, std::move(options));
        EXPECT_TRUE(made);
        return made;
    }
    std::unique_ptr<SupabaseAuthService> service() { return service(backend.url()); }

    // Expiry times are whole Unix seconds floored from the fake clock. So `nowS() + 3600` is a
    // session valid for an hour, and `nowS() - 10` one already expired.
    std::int64_t nowS() const { return unixSecondsFloor(clock.now()); }
    void storeSession(const std::string& access, std::int64_t expiresAtS) {
        // Writes to `tokens` even when a test has set another `store`; the write's answer is
        // ignored.
        tokens->write(sessionAnswer(access, expiresAtS), [] {});
    }
};

// `start` is handed the completion callback. "no answer" means `awaitAnswer` returned nothing.
template <typename T, typename Start>
std::string answerOf(Start start) {
    auto answer = test::awaitAnswer<T>(start);
    return answer ? outcome(*answer) : "no answer";
}

TEST(SupabaseConfigTest, ServiceOnlyForAUsableAddressAndKey) {
    struct Case {
        const char* name;
        std::optional<std::string> url;
        std::optional<std::string> key;
        bool made;
    };
    // Plain http is accepted only for loopback, and a public host needs https. A missing or empty
    // URL or key, or text that is not a URL, makes no service.
    const Case cases[] = {
        {"url missing", std::nullopt, "key", false},
        {"url empty", "", "key", false},
        {"not a url", "not a url", "key", false},
        {"http to a public host", "http://auth.example.com", "key", false},
        {"http to loopback", "http://127.0.0.1:54321", "key", true},
        {"https", "https://project.example.co", "key", true},
        {"key missing", "https://project.example.co", std::nullopt, false},
        {"key empty", "https://project.example.co", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupabaseAuthService::Options options;
        options.tokens = std::make_shared<MemoryTokenStore>();
        // `create` returns null for a refused configuration, which is what `made` predicts.
        EXPECT_EQ(SupabaseAuthService::create({c.url, c.key}, options) != nullptr, c.made);
    }
}

// Each case gets a fresh backend with one route and a cleared store. The outcome is compared as a
// prefix because network messages vary.
TEST_F(SupabaseAuthServiceTest, OperationsSendTheirRequestAndMapTheAnswer) {
    const std::string closed = FakeAuthBackend::closedUrl();
    struct Case {
        const char* name;
        std::string op;  // signIn, create, reset
        std::string target;
        FakeAuthBackend::Reply reply;
        std::set<std::string> keys;
        std::string expected;  // a prefix of the outcome
        bool stored;
        bool offline = false;
    };
    // Account outcomes print the user ID upper-cased, whatever case the backend used.
    const std::string upperId = "account 0F3A2B4C-1111-4222-8333-944455556666";
    // Provider cases: lower-case "apple" gives apple, while "Apple", a number or no provider fall
    // back to email. Both error field shapes for bad credentials map to `invalidCredentials`. An
    // unconfirmed email becomes unknown with the HTTP text. A closed port or a hanging reply give
    // network errors. Sign-up with a bare user returns the account but stores no session, and
    // recovery sends only the email.
    const Case cases[] = {
        {"provider apple",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {200, sessionAnswer("access-1", nowS() + 3600, {{"provider", "apple"}})},
         {"email", "password"},
         upperId + " apple",
         true},
        {"provider Apple",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {200, sessionAnswer("access-1", nowS() + 3600, {{"provider", "Apple"}})},
         {"email", "password"},
         upperId + " email",
         true},
        {"provider a number",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {200, sessionAnswer("access-1", nowS() + 3600, {{"provider", 7}})},
         {"email", "password"},
         upperId + " email",
         true},
        {"no provider",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {200, sessionAnswer("access-1", nowS() + 3600)},
         {"email", "password"},
         upperId + " email",
         true},
        {"invalid credentials",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"},
         {"email", "password"},
         "invalidCredentials",
         false},
        {"older error fields",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})"},
         {"email", "password"},
         "invalidCredentials",
         false},
        {"email not confirmed",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {400, R"({"code":400,"error_code":"email_not_confirmed","msg":"Email not confirmed"})"},
         {"email", "password"},
         R"(unknown("HTTP 400 email_not_confirmed: Email not confirmed"))",
         false},
        {"closed port", "signIn", "", {}, {}, "network(\"", false, true},
        {"no answer",
         "signIn",
         "/auth/v1/token?grant_type=password",
         {200, "{}", true},
         {"email", "password"},
         "network(\"",
         false},
        {"sign-up with a bare user",
         "create",
         "/auth/v1/signup",
         {200, Json{{"id", userId}, {"email", "mira@example.com"}}.dump()},
         {"email", "password"},
         upperId + " email",
         false},
        {"recover", "reset", "/auth/v1/recover", {200, "{}"}, {"email"}, "ok", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored sessions from the previous case must not leak into this one.
        tokens->erase([] {});
        FakeAuthBackend fresh;
        if (!c.offline) fresh.route(c.target, c.reply);
        // An offline case points at a closed port. Only a hanging reply gets the short timeout.
        auto auth = service(c.offline ? closed : fresh.url(), {}, c.reply.hang ? hangingTimeoutS : answeringTimeoutS);
        std::string got;
        if (c.op == "signIn") {
            got = answerOf<AccountResult>([&](auto done) { auth->signIn("mira@example.com", "pa ss", done); });
        } else if (c.op == "create") {
            got = answerOf<AccountResult>([&](auto done) { auth->createAccount("mira@example.com", "pa ss", done); });
        } else {
            got = answerOf<AuthResult>([&](auto done) { auth->resetPassword("mira@example.com", done); });
        }
        // A prefix match, because network error texts carry platform messages after the quote.
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << got;
        EXPECT_EQ(tokens->contents().has_value(), c.stored);
        // A closed port has no backend that could have recorded a request.
        if (c.offline) continue;
        const auto requests = fresh.requests();
        ASSERT_EQ(requests.size(), 1u);
        // Exactly one request, with the anon key as both `apikey` and Bearer token, sent as JSON.
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].apikey, anonKey);
        EXPECT_EQ(requests[0].authorization, std::string("Bearer ") + anonKey);
        EXPECT_EQ(requests[0].contentType, "application/json");
        EXPECT_EQ(bodyKeys(requests[0].body), c.keys);
    }
}

TEST(SupabaseWireTest, ErrorDescriptionIsCleanAndBounded) {
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "é";
    const std::string xs(300, 'x');
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // Non-JSON or empty bodies give just "HTTP <status>", and control characters in the message
    // are dropped. Text is cut at 200 characters. "HTTP 400: " is 10 characters, so 190 x's
    // remain. "HTTP 400 x: " is 12 characters, leaving 188 accents, which is 376 bytes in UTF-8.
    const Case cases[] = {
        {500, "", "HTTP 500"},
        {503, "<html>down</html>", "HTTP 503"},
        {422, R"({"error_code":"weak_password","msg":"Pass\nword\u0007 too weak"})",
         "HTTP 422 weak_password: Password too weak"},
        {400, R"({"msg":")" + xs + R"("})", ("HTTP 400: " + xs).substr(0, 200)},
        // Cut by characters, not bytes: 200 characters, each accent whole.
        {400, R"({"error_code":"x","msg":")" + accents + R"("})", "HTTP 400 x: " + accents.substr(0, 2 * 188)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40));
        // SCOPED_TRACE shows only the first 40 bytes of the body to keep failure output short.
        EXPECT_EQ(supabase::httpErrorDescription(c.status, QByteArray::fromStdString(c.body)), c.expected);
    }
}

TEST_F(SupabaseAuthServiceTest, ValidStoredSessionRestoresWithoutARequest) {
    // Valid for an hour, so restoring needs no renewal and sends nothing.
    storeSession("access-1", nowS() + 3600);
    auto auth = service();
    EXPECT_EQ(answerOf<std::optional<AccountInfo>>([&](auto done) { auth->restoreSession(done); }),
              "account 0F3A2B4C-1111-4222-8333-944455556666");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(SupabaseAuthServiceTest, ExpiredSessionIsRenewedAndStored) {
    // Thirty seconds from expiry already counts as needing renewal.
    storeSession("access-old", nowS() + 30);
    backend.route("/auth/v1/token?grant_type=refresh_token", {200, sessionAnswer("access-new", nowS() + 3600)});
    auto auth = service();
    EXPECT_EQ(answerOf<std::optional<AccountInfo>>([&](auto done) { auth->restoreSession(done); }),
              "account 0F3A2B4C-1111-4222-8333-944455556666");
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].authorization, std::string("Bearer ") + anonKey);
    // The renewal body holds only the stored refresh token, and the renewed session replaces the
    // old one in the store.
    EXPECT_EQ(Json::parse(requests[0].body), (Json{{"refresh_token", "refresh-1"}}));
    ASSERT_TRUE(tokens->contents());
    EXPECT_NE(tokens->contents()->find("access-new"), std::string::npos);
}

// A 400 or 401 on renewal erases the stored session. A server error or no connection keeps it for
// a later attempt; in every case nothing is restored.
TEST_F(SupabaseAuthServiceTest, RefusedRenewalForgetsTheSessionAndOfflineKeepsIt) {
    struct Case {
        const char* name;
        bool offline;
        int status;
        bool kept;
    };
    for (const Case& c : {Case{"400", false, 400, false}, Case{"401", false, 401, false},
                          Case{"server error", false, 500, true}, Case{"offline", true, 0, true}}) {
        SCOPED_TRACE(c.name);
        // The session is rewritten each time because a previous case may have erased it.
        storeSession("access-old", nowS() - 10);
        backend.route("/auth/v1/token?grant_type=refresh_token",
                      {c.status, R"({"error_code":"refresh_token_not_found"})"});
        auto auth = service(c.offline ? FakeAuthBackend::closedUrl() : backend.url());
        EXPECT_EQ(answerOf<std::optional<AccountInfo>>([&](auto done) { auth->restoreSession(done); }), "none");
        EXPECT_EQ(tokens->contents().has_value(), c.kept);
    }
}

TEST_F(SupabaseAuthServiceTest, SignOutWithTheServerDownStillForgetsTheSession) {
    storeSession("access-1", nowS() + 3600);
    auto auth = service(FakeAuthBackend::closedUrl());
    // The network error is still reported, though the store is cleared regardless.
    EXPECT_EQ(answerOf<AuthResult>([&](auto done) { auth->signOut(done); }).substr(0, 9), "network(\"");
    EXPECT_FALSE(tokens->contents());
}

TEST_F(SupabaseAuthServiceTest, SignOutRevokesWithTheUsersToken) {
    storeSession("access-1", nowS() + 3600);
    // Logout revokes with the user's own access token; `apikey` stays the anon key.
    backend.route("/auth/v1/logout?scope=global", {204, ""});
    auto auth = service();
    EXPECT_EQ(answerOf<AuthResult>([&](auto done) { auth->signOut(done); }), "ok");
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/auth/v1/logout?scope=global");
    EXPECT_EQ(requests[0].authorization, "Bearer access-1");
    EXPECT_EQ(requests[0].apikey, anonKey);
    EXPECT_FALSE(tokens->contents());
}

// An expired session is renewed only to revoke it: whatever the backend answers, nothing is stored afterwards and
// the next launch restores no session (and asks the backend nothing).
TEST_F(SupabaseAuthServiceTest, SignOutWithAnExpiredSessionStoresNothing) {
    struct Case {
        const char* name;
        FakeAuthBackend::Reply renewal;
        FakeAuthBackend::Reply logout;
        std::string outcome;
        std::vector<std::string> targets;
    };
    // Each case gets its own backend, with both routes present even when renewal is refused, so
    // the list of targets shows whether logout was attempted.
    const std::string renew = "/auth/v1/token?grant_type=refresh_token";
    const std::string logout = "/auth/v1/logout?scope=global";
    const Case cases[] = {
        {"revoked", {200, sessionAnswer("access-new", nowS() + 3600, {}, "refresh-2")}, {204, ""}, "ok",
         {renew, logout}},
        {"revocation fails", {200, sessionAnswer("access-new", nowS() + 3600, {}, "refresh-2")}, {500, "{}"},
         "unknown(", {renew, logout}},
        {"renewal refused", {400, R"({"error_code":"refresh_token_not_found"})"}, {204, ""}, "unknown(", {renew}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAuthBackend live;
        live.route(renew, c.renewal);
        live.route(logout, c.logout);
        // Ten seconds from expiry, so sign-out must renew before it can revoke.
        storeSession("access-old", nowS() + 10);
        auto auth = service(live.url());
        EXPECT_EQ(answerOf<AuthResult>([&](auto done) { auth->signOut(done); }).substr(0, c.outcome.size()),
                  c.outcome);
        EXPECT_FALSE(tokens->contents());

        const auto requests = live.requests();
        std::vector<std::string> targets;
        for (const auto& request : requests) targets.push_back(request.target);
        EXPECT_EQ(targets, c.targets);
        if (targets.size() == 2) {
            // When logout went out, it used the renewed token rather than the stored one.
            EXPECT_EQ(requests[1].authorization, "Bearer access-new");
        }

        // A second service over the same store stands in for the next launch. An unchanged request
        // count proves it asked the backend nothing.
        auto nextLaunch = service(live.url());
        EXPECT_EQ(answerOf<std::optional<AccountInfo>>([&](auto done) { nextLaunch->restoreSession(done); }),
                  "none");
        EXPECT_EQ(live.requests().size(), requests.size());
    }
}

// Deletion renews first, calls the delete function with the renewed token and no body, then logs
// out with the same token. A failing logout still leaves the outcome "ok" and the store empty.
TEST_F(SupabaseAuthServiceTest, DeletionThenLogoutWithTheUsersRenewedToken) {
    storeSession("access-old", nowS() + 10);
    backend.route("/auth/v1/token?grant_type=refresh_token", {200, sessionAnswer("access-new", nowS() + 3600)});
    backend.route("/functions/v1/delete-account", {200, "{}"});
    backend.route("/auth/v1/logout?scope=global", {500, "{}"});
    auto auth = service();
    EXPECT_EQ(answerOf<AuthResult>([&](auto done) { auth->deleteAccount(done); }), "ok");
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/auth/v1/token?grant_type=refresh_token");
    EXPECT_EQ(requests[1].target, "/functions/v1/delete-account");
    EXPECT_EQ(requests[1].authorization, "Bearer access-new");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_EQ(requests[2].target, "/auth/v1/logout?scope=global");
    EXPECT_EQ(requests[2].authorization, "Bearer access-new");
    EXPECT_FALSE(tokens->contents());
}

// The session in memory, as the keychain store keeps it for this run, with the keychain's later answer: a write or
// an erase answers only when the test lets it.
class SlowTokenStore final : public TokenStore {
public:
    // Writes and erases change `memory` at once; only their completion waits.
    MemoryTokenStore memory;
    // Completion callbacks in call order, released one at a time by `answerNext`.
    std::deque<Done> unanswered;

    void read(ReadDone done) override { memory.read(std::move(done)); }
    void write(std::string secret, Done done) override {
        memory.write(std::move(secret), [] {});
        unanswered.push_back(std::move(done));
    }
    void erase(Done done) override {
        memory.erase([] {});
        unanswered.push_back(std::move(done));
    }
    // Answers the oldest pending store operation. There must be one, since `front` on an empty
    // deque is undefined.
    void answerNext() {
        Done next = std::move(unanswered.front());
        unanswered.pop_front();
        next();
    }
};

// The launch's restore renews A's session. A sign-in or a deletion has changed the store, and the keychain has not
// answered yet, when the renewal answers: the renewal is not stored over the change, and restores nothing.
TEST_F(SupabaseAuthServiceTest, ARenewalAnsweredWhileASessionChangeIsStoredIsDropped) {
    const std::string renew = "/auth/v1/token?grant_type=refresh_token";
    using Answered = std::function<void(std::string)>;
    struct Case {
        const char* name;
        std::function<void(AuthService&, Answered)> start;
        // Sign-in changes the store directly. Deletion first stores its own renewal, which is
        // answered, and then erases.
        int storeAnswersFirst;  // what the action waits for from the store before its change
        std::string outcome;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"sign-in",
         [](AuthService& s, Answered answered) {
             s.signIn("b@example.com", "pw", [answered](AccountResult r) { answered(outcome(r)); });
         },
         0, "account 0F3A2B4C-1111-4222-8333-944455556666 email", "access-B"},
        {"deletion",
         [](AuthService& s, Answered answered) {
             s.deleteAccount([answered](AuthResult r) { answered(outcome(r)); });
         },
         1, "ok", std::nullopt},  // its own renewal is stored first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAuthBackend live;
        live.route(renew, {200, sessionAnswer("access-A-renewed", nowS() + 3600)});
        live.route("/auth/v1/token?grant_type=password", {200, sessionAnswer("access-B", nowS() + 3600)});
        live.route("/functions/v1/delete-account", {200, "{}"});
        live.route("/auth/v1/logout?scope=global", {204, ""});
        // The backend holds back the renewal's answer until `release`, so a change can start while
        // it is outstanding.
        live.holdNext(renew);
        auto slow = std::make_shared<SlowTokenStore>();
        // A's session expires in 10 s, so the restore must renew it.
        slow->memory.write(sessionAnswer("access-A", nowS() + 10), [] {});
        // Set before `service` is called, because the service takes `store` when it is made.
        store = slow;
        auto auth = service(live.url());

        std::optional<std::string> restored;
        std::optional<std::string> acted;
        auth->restoreSession([&](std::optional<AccountInfo> found) { restored = outcome(found); });
        // The renewal request has arrived and is being held.
        ASSERT_TRUE(test::runEventsUntil([&] { return !live.requests().empty(); }));  // the renewal is held
        c.start(*auth, [&](std::string answer) { acted = std::move(answer); });
        // Runs `storeAnswersFirst + 1` waits for a pending store operation, answering all but the
        // last. The action's change is thus left unanswered when the renewal is released.
        for (int i = 0; i <= c.storeAnswersFirst; ++i) {
            ASSERT_TRUE(test::runEventsUntil([&] { return !slow->unanswered.empty(); }));
            if (i < c.storeAnswersFirst) slow->answerNext();
        }
        live.release();
        // Until the restore has answered, or has stored a renewal of its own behind the change.
        ASSERT_TRUE(test::runEventsUntil([&] { return restored || slow->unanswered.size() > 1; }));
        // Answers pending store operations one per event pass until both callbacks have run.
        ASSERT_TRUE(test::runEventsUntil([&] {
            if (!slow->unanswered.empty()) slow->answerNext();
            return restored && acted;
        }));

        EXPECT_EQ(*restored, "none");
        EXPECT_EQ(*acted, c.outcome);
        // Decodes what the store finally holds. Sign-in must leave B's access token, and deletion
        // must leave nothing. Either way, A's renewal was not written over the change.
        const auto kept =
            slow->memory.contents() ? supabase::decodeSession(*slow->memory.contents(), clock.now()) : std::nullopt;
        EXPECT_EQ(kept ? std::optional(kept->accessToken) : std::nullopt, c.stored);
    }
}

// A failed deletion sends no logout (one request only) and keeps the stored session.
TEST_F(SupabaseAuthServiceTest, FailedDeletionKeepsTheSessionAndDoesNotSignOut) {
    storeSession("access-1", nowS() + 3600);
    backend.route("/functions/v1/delete-account", {500, R"({"msg":"boom"})"});
    auto auth = service();
    EXPECT_EQ(answerOf<AuthResult>([&](auto done) { auth->deleteAccount(done); }), R"(unknown("HTTP 500: boom"))");
    EXPECT_EQ(backend.requests().size(), 1u);
    EXPECT_TRUE(tokens->contents());
}

TEST_F(SupabaseAuthServiceTest, NothingIsSentWithoutASession) {
    auto auth = service();
    EXPECT_EQ(answerOf<AuthResult>([&](auto done) { auth->signOut(done); }), "ok");
    // With no session, deletion fails as unknown while sign-out counts as done.
    EXPECT_EQ(answerOf<AuthResult>([&](auto done) { auth->deleteAccount(done); }).substr(0, 8), "unknown(");
    EXPECT_EQ(answerOf<std::optional<AccountInfo>>([&](auto done) { auth->restoreSession(done); }), "none");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(SupabaseAuthServiceTest, AppleIsUnavailableHereAndSendsNothing) {
    // No Apple flow factory is given, so the platform default answers.
    auto auth = service();  // this platform's flow
    EXPECT_EQ(answerOf<AccountResult>([&](auto done) { auth->signInWithApple(done); }),
              "signingUnavailable(\"Sign in with Apple needs a signed build — arrives with the Developer account.\")");
    EXPECT_TRUE(backend.requests().empty());
}

// A flow that hands out a token at once, as a platform with Sign in with Apple would.
struct TokenFlow : AppleSignInFlow {
    // Points at the test's string, which receives the raw nonce this flow used.
    std::string* rawNonce;
    explicit TokenFlow(std::string* nonce) : rawNonce(nonce) {}
    // If nonce generation fails, the failure is passed on and no token is handed out.
    void requestIDToken(Done done) override {
        auto nonce = NonceGenerator::rawNonce();
        if (!nonce.ok()) return done(failure(nonce.error()));
        *rawNonce = nonce.value();
        done(AppleIDToken{"apple-id-token", nonce.value()});
    }
};

TEST_F(SupabaseAuthServiceTest, AppleTokenSignsInWithTheRawNonce) {
    std::string rawNonce;
    backend.route("/auth/v1/token?grant_type=id_token",
                  {200, sessionAnswer("access-1", nowS() + 3600, {{"provider", "apple"}})});
    // The factory is called when an Apple sign-in begins, and the flow it makes writes into
    // `rawNonce`.
    auto auth = service(backend.url(), [&] { return std::make_unique<TokenFlow>(&rawNonce); });
    EXPECT_EQ(answerOf<AccountResult>([&](auto done) { auth->signInWithApple(done); }),
              "account 0F3A2B4C-1111-4222-8333-944455556666 apple");
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The body carries the raw nonce the flow generated, not a digest of it, alongside the ID
    // token.
    EXPECT_EQ(Json::parse(requests[0].body),
              (Json{{"provider", "apple"}, {"id_token", "apple-id-token"}, {"nonce", rawNonce}}));
}

// 64 lower-case hex digits, and two calls must differ.
TEST(NonceGeneratorTest, RawNonceIs64LowerHexDigitsAndFresh) {
    const auto first = NonceGenerator::rawNonce();
    const auto second = NonceGenerator::rawNonce();
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.value().size(), 64u);
    EXPECT_EQ(first.value().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first.value(), second.value());
}

TEST(NonceGeneratorTest, Sha256IsTheStandardDigest) {
    // The digest comes back as 64 lower-case hex digits.
    EXPECT_EQ(NonceGenerator::sha256("abc").value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(AuthErrorTextTest, CaseNameWithQuotedMessage) {
    // Cases with a message print as name("message"); cases without one print only their name.
    EXPECT_EQ(describe({AuthError::Unknown{"no identity token"}}), R"(unknown("no identity token"))");
    EXPECT_EQ(describe({AuthError::Network{"Connection refused"}}), R"(network("Connection refused"))");
    EXPECT_EQ(describe({AuthError::SigningUnavailable{"x"}}), R"(signingUnavailable("x"))");
    EXPECT_EQ(describe({AuthError::Canceled{}}), "canceled");
    EXPECT_EQ(describe({AuthError::InvalidCredentials{}}), "invalidCredentials");
}

}  // namespace
}  // namespace ostrel
