#pragma once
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

    // Obtains an identity token through Sign in with Apple, then signs in to the backend with it.
    virtual void signInWithApple(AccountDone done) = 0;
    virtual void signIn(const std::string& email, const std::string& password, AccountDone done) = 0;
    virtual void createAccount(const std::string& email, const std::string& password, AccountDone done) = 0;
    // Asks the backend to e-mail a password-reset link.
    virtual void resetPassword(const std::string& email, Done done) = 0;
    // Deletes the account in the backend, then signs out.
    virtual void deleteAccount(Done done) = 0;
    // The account of the stored session, renewed when needed; nothing for every kind of failure.
    virtual void restoreSession(RestoreDone done) = 0;
    virtual void signOut(Done done) = 0;
};

}  // namespace ostrel
