#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>

#include "Account/AppleSignInFlow.hpp"
#include "Account/AuthService.hpp"
#include "Account/SupabaseWire.hpp"
#include "Account/TokenStore.hpp"
#include "Foundation/Clock.hpp"

class QNetworkReply;

namespace ostrel {

// The account service over the hosted backend's REST auth endpoints. Requests go out from the GUI thread through
// one network access manager and answer there; nothing blocks. The backend session lives in the token store; a
// request on the user's behalf carries the user's access token (renewed first when it runs out), every other one
// the public key, and none ever sends the public key in place of the user's token.
class SupabaseAuthService final : public QObject, public AuthService {
    Q_OBJECT
public:
    // The build's backend address and public key; a missing value is none.
    struct Config {
        std::optional<std::string> url;
        std::optional<std::string> anonKey;
    };

    struct Options {
        std::shared_ptr<TokenStore> tokens;  // default: the desktop keychain
        const Clock* clock = nullptr;        // default: the system clock
        AppleSignInFlowFactory appleFlow;    // default: this platform's flow, which is unavailable
        double timeoutS = 30;                // whole transfer, so a hung server ends as a network failure
    };

    // A stored session is renewed when its access token has less than this left.
    static constexpr std::int64_t renewAheadS = 60;

    // None unless the URL parses, is https (http only to loopback hosts) and the key is not empty.
    static std::unique_ptr<SupabaseAuthService> create(const Config& config);
    static std::unique_ptr<SupabaseAuthService> create(const Config& config, Options options);
    ~SupabaseAuthService() override;

    void resetPassword(const std::string& email, Done done) override;
    // The launch's restore. Once a sign-in, account creation, sign-out or deletion has changed the stored session
    // since the service was made, the renewal it answers stores nothing, erases nothing and finds nothing.
    void restoreSession(RestoreDone done) override;

private:
    void startSignInWithApple(AccountDone done) override;
    void startSignIn(const std::string& email, const std::string& password, AccountDone done) override;
    void startCreateAccount(const std::string& email, const std::string& password, AccountDone done) override;
    void startDeleteAccount(Done done) override;
    void startSignOut(Done done) override;

    // What came back: an HTTP status with its body, or no answer at all.
    struct Answer {
        std::optional<int> status;
        QByteArray body;
        std::string transportError;

        bool succeeded() const { return status && *status >= 200 && *status < 300; }
        AuthError error() const;
        std::optional<OstrelJSON::Json> json() const;
    };
    using AnswerDone = std::function<void(Answer)>;
    using SessionDone = std::function<void(Result<supabase::Session, AuthError>)>;

    SupabaseAuthService(QUrl baseUrl, std::string anonKey, Options options);

    void post(const QString& path, const QString& query, const std::optional<OstrelJSON::Json>& body,
              const std::string& bearer, AnswerDone done);
    void signInFor(const QString& grant, const OstrelJSON::Json& body, AccountDone done);
    void refresh(const std::string& refreshToken, AnswerDone done);
    bool stillGood(const supabase::Session& session) const;
    // The session a refresh answer holds.
    Result<supabase::Session, AuthError> renewedSession(const Answer& answer) const;
    // Keeps the renewed session of a refresh answer, then hands it on.
    void adoptRenewal(const Answer& answer, SessionDone done);
    // Whether a renewal made on the way to a call is kept: a call that ends the session must not store it again.
    enum class Renewal { keep, forCallOnly };
    // The session with an access token that is still good, renewed first when it runs out.
    void withFreshToken(supabase::Session session, Renewal renewal, SessionDone done);
    void storedSession(std::function<void(std::optional<supabase::Session>)> done);
    void finishSignIn(const Answer& answer, bool bareUserAllowed, AccountDone done);
    Instant now() const { return clock_->now(); }

    QUrl baseUrl_;
    std::string anonKey_;
    std::shared_ptr<TokenStore> tokens_;
    const Clock* clock_;
    AppleSignInFlowFactory appleFlow_;
    double timeoutS_;
    QNetworkAccessManager network_;
    // Taken when the service is made, at launch.
    std::uint64_t launchMark_;
};

}  // namespace ostrel
