/*
 * Stands in for the account service in tests: each request is logged as a string in `calls` and
 * its completion callback is parked in one of three first-in-first-out queues, chosen by callback
 * type, until the test calls the matching answer method. Sign-in, create-account and Apple
 * requests queue on `pendingAccount`; reset, delete and sign-out queue on `pendingDone`; restore
 * queues on `pendingRestore`. Within each queue, answers reach callbacks in the order the requests
 * were made. `sampleAccount` builds a ready-made account for tests to compare against.
 */
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "Account/AuthService.hpp"

namespace ostrel::test {

// An account service whose answers the test gives: every call waits until `answer...` is called, so a test sees
// the state in between. Calls are recorded by name.
class FakeAuthService final : public AuthService {
public:
    std::vector<std::string> calls;
    std::deque<AccountDone> pendingAccount;
    std::deque<Done> pendingDone;
    std::deque<RestoreDone> pendingRestore;

    void resetPassword(const std::string& email, Done done) override { record("reset " + email, std::move(done)); }
    void restoreSession(RestoreDone done) override {
        calls.push_back("restore");
        pendingRestore.push_back(std::move(done));
    }

    // Precondition: a request of this kind is pending; each answer goes to the oldest one still
    // waiting.
    void answerAccount(AccountResult result) { take(pendingAccount)(std::move(result)); }
    void answerDone(AuthResult result) { take(pendingDone)(std::move(result)); }
    void answerRestore(std::optional<AccountInfo> found) { take(pendingRestore)(std::move(found)); }

private:
    void startSignInWithApple(AccountDone done) override { record("apple", std::move(done)); }
    void startSignIn(const std::string& email, const std::string& password, AccountDone done) override {
        // The password is kept in the record so a test can check both arguments: email e and
        // password p give "signIn e p".
        record("signIn " + email + " " + password, std::move(done));
    }
    void startCreateAccount(const std::string& email, const std::string& password, AccountDone done) override {
        record("create " + email + " " + password, std::move(done));
    }
    void startDeleteAccount(Done done) override { record("delete", std::move(done)); }
    void startSignOut(Done done) override { record("signOut", std::move(done)); }

    void record(std::string call, AccountDone done) {
        calls.push_back(std::move(call));
        pendingAccount.push_back(std::move(done));
    }
    void record(std::string call, Done done) {
        calls.push_back(std::move(call));
        pendingDone.push_back(std::move(done));
    }
    template <typename Queue>
    static typename Queue::value_type take(Queue& queue) {
        // The callback leaves the queue before it runs, so any request it starts queues behind the
        // ones still waiting.
        auto next = std::move(queue.front());
        queue.pop_front();
        return next;
    }
};

inline AccountInfo sampleAccount(std::string userID = "0F3A2B4C-1111-4222-8333-944455556666",
                                 std::optional<std::string> email = "mira@example.com",
                                 AuthProvider provider = AuthProvider::email) {
    // A fixed instant, so every sample carries the same timestamp.
    return AccountInfo{std::move(userID), std::move(email), provider, instantFromUnixSeconds(1'767'225'600)};
}

}  // namespace ostrel::test
