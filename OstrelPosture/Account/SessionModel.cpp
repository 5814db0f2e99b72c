/*
 * Keeps the GUI-side auth state and the expiry notice, announcing each change through its signals.
 * Two paths reach the state from the service: restore for the launch's stored session and apply
 * for a sign-in or account creation. The launch mark is read in the constructor; without a service
 * it stays 0 and restore only calls done.
 */
#include "Account/SessionModel.hpp"

#include <QPointer>

namespace ostrel {

SessionModel::SessionModel(std::unique_ptr<AuthService> service, QObject* parent)
    : QObject(parent), service_(std::move(service)), launchMark_(service_ ? service_->sessionMark() : 0) {}

SessionModel::~SessionModel() = default;

void SessionModel::setAuth(AuthState auth) {
    auth_ = std::move(auth);
    emit authChanged();
    emit changed();
}

std::optional<AccountInfo> SessionModel::account() const {
    if (const auto* signedIn = std::get_if<AuthState::SignedIn>(&auth_.state)) return signedIn->account;
    return std::nullopt;
}

void SessionModel::setSessionExpiredNotice(bool notice) {
    if (notice == sessionExpiredNotice_) return;
    sessionExpiredNotice_ = notice;
    emit sessionExpiredNoticeChanged();
    emit changed();
}

void SessionModel::restore(std::function<void()> done) {
    if (!service_) {
        done();
        return;
    }
    // The restore may answer long after launch; a session the user chose meanwhile is newer than whatever it
    // found, so its answer is then dropped.
    service_->restoreSession([self = QPointer<SessionModel>(this), done = std::move(done)](auto found) {
        // An answer is dropped when the model is gone or the session changed since launch; done
        // still runs below. Otherwise found signs in, none while signed in returns to guest with
        // the notice, and none while a guest changes nothing.
        if (self && !self->service_->sessionChangedSince(self->launchMark_)) {
            if (found) {
                self->setAuth({AuthState::SignedIn{std::move(*found)}});
            } else if (self->account()) {
                self->setAuth({AuthState::Guest{}});
                self->setSessionExpiredNotice(true);
            }
        }
        done();
    });
}

std::optional<AuthError> SessionModel::apply(AccountResult result) {
    // A failure leaves the state and signals untouched.
    if (!result.ok()) return result.error();
    setAuth({AuthState::SignedIn{std::move(result).value()}});
    return std::nullopt;
}

}  // namespace ostrel
