#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "Account/AuthService.hpp"
#include "Domain/Account.hpp"

namespace ostrel {

// The account session of the process, on the GUI thread: a guest at start, signed in only through a restored
// session or a successful sign-in. It holds the account, never a credential; the service keeps the tokens.
class SessionModel : public QObject {
    Q_OBJECT
public:
    explicit SessionModel(std::unique_ptr<AuthService> service = nullptr, QObject* parent = nullptr);
    ~SessionModel() override;

    const AuthState& auth() const { return auth_; }
    // Every assignment notifies, even of the same state.
    void setAuth(AuthState auth);
    // The signed-in account, or none for a guest.
    std::optional<AccountInfo> account() const;

    bool sessionExpiredNotice() const { return sessionExpiredNotice_; }
    // Notifies only when the value changes.
    void setSessionExpiredNotice(bool notice);

    // None when the build has no backend configuration.
    AuthService* service() const { return service_.get(); }

    // The launch's restore: asks the service for a stored session, then calls `done`. Signed in when one is found;
    // back to guest with the expiry notice when the model was signed in and none is found; nothing at all without
    // a service, or when a sign-in, account creation, sign-out or deletion changed the stored session since the
    // model was made.
    void restore(std::function<void()> done = [] {});

    // Records the result of a sign-in or account creation: a success signs in (replacing any account), a failure
    // changes nothing and is handed back unchanged.
    std::optional<AuthError> apply(AccountResult result);

signals:
    void authChanged();
    void sessionExpiredNoticeChanged();
    // Either of the two above.
    void changed();

private:
    std::unique_ptr<AuthService> service_;
    // Taken with the service, at launch: the restore may begin only after the sign-in window already works.
    std::uint64_t launchMark_ = 0;
    AuthState auth_;
    bool sessionExpiredNotice_ = false;
};

}  // namespace ostrel
