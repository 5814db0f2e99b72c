#include "Account/AuthService.hpp"

#include <fmt/format.h>

namespace ostrel {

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

void AuthService::signInWithApple(AccountDone done) {
    ++actionsStarted_;
    startSignInWithApple(std::move(done));
}

void AuthService::signIn(const std::string& email, const std::string& password, AccountDone done) {
    ++actionsStarted_;
    startSignIn(email, password, std::move(done));
}

void AuthService::createAccount(const std::string& email, const std::string& password, AccountDone done) {
    ++actionsStarted_;
    startCreateAccount(email, password, std::move(done));
}

void AuthService::deleteAccount(Done done) {
    ++actionsStarted_;
    startDeleteAccount(std::move(done));
}

void AuthService::signOut(Done done) {
    ++actionsStarted_;
    startSignOut(std::move(done));
}

}  // namespace ostrel
