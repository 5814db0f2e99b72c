#pragma once
#include <cstdint>
#include <functional>
#include <memory>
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

    // The account actions: they decide whose session this computer keeps. What changes the stored session is
    // counted here, whatever the implementation, so that the launch's restore can tell that its answer is out of
    // date: a sign-in or account creation when it succeeds, a sign-out as soon as it starts (it ends the local
    // session whatever the backend answers), a deletion when it succeeds. A failed or cancelled attempt and a
    // password-reset request change nothing.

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

    // A mark to take when the service is made, at launch, before anything can act through it.
    std::uint64_t sessionMark() const { return *sessionChanges_; }
    // Whether a sign-in, account creation, sign-out or deletion changed the stored session since `mark` was taken:
    // the user has chosen since, so whatever the launch's restore found must not replace it.
    bool sessionChangedSince(std::uint64_t mark) const { return *sessionChanges_ != mark; }

protected:
    // The account actions' work.
    virtual void startSignInWithApple(AccountDone done) = 0;
    virtual void startSignIn(const std::string& email, const std::string& password, AccountDone done) = 0;
    virtual void startCreateAccount(const std::string& email, const std::string& password, AccountDone done) = 0;
    virtual void startDeleteAccount(Done done) = 0;
    virtual void startSignOut(Done done) = 0;

    // For an implementation that replaces or erases the stored session before it answers: counting at that
    // moment keeps a renewal answered in between from being stored over the new choice.
    void countSessionChange() { ++*sessionChanges_; }

private:
    // Shared with the answers in flight, which may outlive the service.
    std::shared_ptr<std::uint64_t> sessionChanges_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace ostrel
