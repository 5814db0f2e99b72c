/*
 * Gives AuthError its display text and runs the account actions that every implementation shares.
 * Each action wraps the caller's callback so that a success raises the shared session counter
 * before the callback runs; signOut raises it before the work even starts. The counter lives
 * behind a shared_ptr held by each wrapped callback, so an answer that arrives after the service
 * is gone still counts safely. sessionMark and sessionChangedSince read that counter.
 */
#include "Account/AuthService.hpp"

#include <fmt/format.h>

namespace ostrel {

// Chosen by case: a Network error with message "timeout" gives network("timeout"); Canceled and
// InvalidCredentials carry no message and give their name alone.
std::string describe(const AuthError& error) {
    const auto quoted = [](std::string_view name, const std::string& message) {
        return fmt::format("{}(\"{}\")", name, message);
    };
    return std::visit(
        overloaded{
            [&](const AuthError::SigningUnavailable& e) { return quoted("signingUnavailable", e.message); },
            [&](const AuthError::Network& e) { return quoted("network", e.message); },
            [&](const AuthError::Unknown& e) { return quoted("unknown", e.message); },
            [](const AuthError::Canceled&) { return std::string("canceled"); },
            [](const AuthError::InvalidCredentials&) { return std::string("invalidCredentials"); },
        },
        error.reason);
}

namespace {

// Hands the answer on, counting a success as a change of the stored session first.
template <typename Answer>
std::function<void(Answer)> countingSuccess(std::shared_ptr<std::uint64_t> changes, std::function<void(Answer)> done) {
    // The count rises before done runs, so a done that asks sessionChangedSince already sees this
    // success; a failed answer passes through uncounted.
    return [changes = std::move(changes), done = std::move(done)](Answer answer) {
        if (answer.ok()) ++*changes;
        done(std::move(answer));
    };
}

}  // namespace

void AuthService::signInWithApple(AccountDone done) {
    startSignInWithApple(countingSuccess(sessionChanges_, std::move(done)));
}

void AuthService::signIn(const std::string& email, const std::string& password, AccountDone done) {
    startSignIn(email, password, countingSuccess(sessionChanges_, std::move(done)));
}

void AuthService::createAccount(const std::string& email, const std::string& password, AccountDone done) {
    startCreateAccount(email, password, countingSuccess(sessionChanges_, std::move(done)));
}

void AuthService::deleteAccount(Done done) {
    startDeleteAccount(countingSuccess(sessionChanges_, std::move(done)));
}

// Counted before the work starts: a restore answering during a sign-out is dropped even if the
// backend's sign-out fails.
void AuthService::signOut(Done done) {
    countSessionChange();
    startSignOut(std::move(done));
}

}  // namespace ostrel
