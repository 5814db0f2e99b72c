#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Domain/Account.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

using AccountResult = Result<AccountInfo, AuthError>;
using AuthResult = Result<Unit, AuthError>;

// The error's default text: its case name, with the message in parentheses and double quotes for the cases that
// carry one, such as unknown("no identity token").
std::string describe(const AuthError& error);

// The account backend. Every operation answers exactly once, later, on the thread that called it (the GUI thread);
// expected failures come back as AuthError values, never as exceptions.
class AuthService {
public:
    using AccountDone = std::function<void(AccountResult)>;
    using Done = std::function<void(AuthResult)>;
    using RestoreDone = std::function<void(std::optional<AccountInfo>)>;

    virtual ~AuthService() = default;

    // The account actions: they decide whose session this computer keeps. Each start is counted here, whatever
    // the implementation, so that a restore begun earlier can tell that its answer is out of date.

    // Obtains an identity token through Sign in with Apple, then signs in to the backend with it.
    void signInWithApple(AccountDone done);
    void signIn(const std::string& email, const std::string& password, AccountDone done);
    void createAccount(const std::string& email, const std::string& password, AccountDone done);
    // Deletes the account in the backend, then signs out.
    void deleteAccount(Done done);
    void signOut(Done done);

    // Asks the backend to e-mail a password-reset link.
    virtual void resetPassword(const std::string& email, Done done) = 0;
    // The account of the stored session, renewed when needed; nothing for every kind of failure.
    virtual void restoreSession(RestoreDone done) = 0;

    // A mark to take when a restore begins.
    std::uint64_t actionMark() const { return actionsStarted_; }
    // Whether a sign-in, account creation, sign-out or deletion started after `mark` was taken: the user has acted
    // since, so whatever an older restore found must not replace it.
    bool actionStartedSince(std::uint64_t mark) const { return actionsStarted_ != mark; }

protected:
    // The account actions' work, after the count.
    virtual void startSignInWithApple(AccountDone done) = 0;
    virtual void startSignIn(const std::string& email, const std::string& password, AccountDone done) = 0;
    virtual void startCreateAccount(const std::string& email, const std::string& password, AccountDone done) = 0;
    virtual void startDeleteAccount(Done done) = 0;
    virtual void startSignOut(Done done) = 0;

private:
    std::uint64_t actionsStarted_ = 0;
};

}  // namespace ostrel
