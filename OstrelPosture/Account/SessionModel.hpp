#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "Account/SupabaseAuthService.hpp"
#include "Domain/Account.hpp"

namespace ostrel {

// The account session: a guest at start, the expiry notice off, with an account service or none.
class SessionModel : public QObject {
    Q_OBJECT
public:
    explicit SessionModel(std::unique_ptr<SupabaseAuthService> service = nullptr, QObject* parent = nullptr);
    ~SessionModel() override;

    const AuthState& auth() const { return auth_; }
    bool sessionExpiredNotice() const { return sessionExpiredNotice_; }
    SupabaseAuthService* service() const { return service_.get(); }

    // Looks for a stored session with the service, then calls `done` on the GUI thread. Without a service there is
    // nothing to restore.
    void restore(std::function<void()> done = [] {});

signals:
    void changed();

private:
    std::unique_ptr<SupabaseAuthService> service_;
    AuthState auth_;
    bool sessionExpiredNotice_ = false;
};

}  // namespace ostrel
