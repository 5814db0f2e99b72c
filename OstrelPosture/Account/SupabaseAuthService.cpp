#include "Account/SupabaseAuthService.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace ostrel {

namespace {

using OstrelJSON::Json;

// Runs `f` only while `owner` exists: token-store and flow answers may arrive after the service is gone.
template <typename F>
auto whileAlive(QObject* owner, F f) {
    return [guard = QPointer<QObject>(owner), f = std::move(f)](auto&&... args) mutable {
        if (guard) f(std::forward<decltype(args)>(args)...);
    };
}

AuthError unreadableAnswer() {
    return {AuthError::Unknown{"unreadable answer from the account service"}};
}

}  // namespace

std::optional<OstrelJSON::Json> SupabaseAuthService::Answer::json() const {
    auto parsed = OstrelJSON::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!parsed.ok()) return std::nullopt;
    return std::move(parsed).value();
}

AuthError SupabaseAuthService::Answer::error() const {
    if (!status) return {AuthError::Network{transportError}};
    return supabase::httpError(*status, body);
}

std::unique_ptr<SupabaseAuthService> SupabaseAuthService::create(const Config& config) {
    return create(config, Options{});
}

std::unique_ptr<SupabaseAuthService> SupabaseAuthService::create(const Config& config, Options options) {
    auto baseUrl = supabase::usableBaseUrl(config.url, config.anonKey);
    if (!baseUrl) return nullptr;
    if (!options.tokens) options.tokens = std::make_shared<KeychainTokenStore>();
    if (!options.clock) options.clock = &SystemClock::shared();
    if (!options.appleFlow) options.appleFlow = [] { return std::make_unique<UnavailableAppleSignInFlow>(); };
    return std::unique_ptr<SupabaseAuthService>(
        new SupabaseAuthService(std::move(*baseUrl), *config.anonKey, std::move(options)));
}

SupabaseAuthService::SupabaseAuthService(QUrl baseUrl, std::string anonKey, Options options)
    : baseUrl_(std::move(baseUrl)),
      anonKey_(std::move(anonKey)),
      tokens_(std::move(options.tokens)),
      clock_(options.clock),
      appleFlow_(std::move(options.appleFlow)),
      timeoutS_(options.timeoutS),
      launchMark_(sessionMark()) {}

SupabaseAuthService::~SupabaseAuthService() = default;

void SupabaseAuthService::post(const QString& path, const QString& query, const std::optional<Json>& body,
                               const std::string& bearer, AnswerDone done) {
    QUrl url = baseUrl_;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    url.setPath(basePath + path);
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setRawHeader("apikey", QByteArray::fromStdString(anonKey_));
    request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(bearer));
    // The headers carry credentials: they go to the configured address only, never on to a redirect's.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(timeoutS_ * 1000));
    // Every call is JSON, also one without a body: the backend expects it, and Qt would otherwise guess a form.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QByteArray payload;
    if (body) {
        auto written = OstrelJSON::serialize(*body);
        if (written.ok()) payload = QByteArray::fromStdString(written.value());
    }
    QNetworkReply* reply = network_.post(request, payload);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        Answer answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            answer.status = status.toInt();
            answer.body = reply->readAll();
        } else {
            answer.transportError = reply->errorString().toStdString();
        }
        done(std::move(answer));
    });
}

void SupabaseAuthService::finishSignIn(const Answer& answer, bool bareUserAllowed, AccountDone done) {
    if (!answer.succeeded()) return done(failure(answer.error()));
    auto parsed = answer.json();
    if (!parsed) return done(failure(unreadableAnswer()));
    if (auto session = supabase::sessionFrom(*parsed, now())) {
        auto account = supabase::accountFromUser(session->user, now());
        if (!account) return done(failure(unreadableAnswer()));
        countSessionChange();
        tokens_->write(session->encode(),
                       whileAlive(this, [account = std::move(*account), done]() mutable { done(std::move(account)); }));
        return;
    }
    // A sign-up that waits for the address to be confirmed answers with the user alone: signed up, but there is
    // no session to keep.
    if (bareUserAllowed) {
        if (auto account = supabase::accountFromUser(*parsed, now())) return done(std::move(*account));
    }
    done(failure(unreadableAnswer()));
}

void SupabaseAuthService::signInFor(const QString& grant, const Json& body, AccountDone done) {
    post(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=") + grant, body, anonKey_,
         [this, done = std::move(done)](Answer answer) { finishSignIn(answer, false, done); });
}

void SupabaseAuthService::startSignInWithApple(AccountDone done) {
    // One flow per sign-in, kept until it answers.
    std::shared_ptr<AppleSignInFlow> flow = appleFlow_();
    flow->requestIDToken(whileAlive(this, [this, flow, done](Result<AppleIDToken, AuthError> token) {
        if (!token.ok()) return done(failure(token.error()));
        Json body = {{"provider", "apple"}, {"id_token", token.value().idToken}, {"nonce", token.value().rawNonce}};
        signInFor(QStringLiteral("id_token"), body, done);
    }));
}

void SupabaseAuthService::startSignIn(const std::string& email, const std::string& password, AccountDone done) {
    signInFor(QStringLiteral("password"), Json{{"email", email}, {"password", password}}, std::move(done));
}

void SupabaseAuthService::startCreateAccount(const std::string& email, const std::string& password, AccountDone done) {
    post(QStringLiteral("/auth/v1/signup"), {}, Json{{"email", email}, {"password", password}}, anonKey_,
         [this, done = std::move(done)](Answer answer) { finishSignIn(answer, true, done); });
}

void SupabaseAuthService::resetPassword(const std::string& email, Done done) {
    post(QStringLiteral("/auth/v1/recover"), {}, Json{{"email", email}}, anonKey_,
         [done = std::move(done)](Answer answer) {
             if (!answer.succeeded()) return done(failure(answer.error()));
             done(Unit{});
         });
}

void SupabaseAuthService::refresh(const std::string& refreshToken, AnswerDone done) {
    post(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=refresh_token"),
         Json{{"refresh_token", refreshToken}}, anonKey_, std::move(done));
}

void SupabaseAuthService::storedSession(std::function<void(std::optional<supabase::Session>)> done) {
    tokens_->read(whileAlive(this, [this, done = std::move(done)](std::optional<std::string> stored) {
        done(stored ? supabase::decodeSession(*stored, now()) : std::nullopt);
    }));
}

bool SupabaseAuthService::stillGood(const supabase::Session& session) const {
    return session.expiresAtS - unixSecondsFloor(now()) > renewAheadS;
}

Result<supabase::Session, AuthError> SupabaseAuthService::renewedSession(const Answer& answer) const {
    if (!answer.succeeded()) return failure(answer.error());
    auto parsed = answer.json();
    auto renewed = parsed ? supabase::sessionFrom(*parsed, now()) : std::nullopt;
    if (!renewed) return failure(unreadableAnswer());
    return std::move(*renewed);
}

void SupabaseAuthService::adoptRenewal(const Answer& answer, SessionDone done) {
    auto renewed = renewedSession(answer);
    if (!renewed.ok()) return done(std::move(renewed));
    std::string stored = renewed.value().encode();
    tokens_->write(std::move(stored),
                   whileAlive(this, [renewed = std::move(renewed), done]() mutable { done(std::move(renewed)); }));
}

void SupabaseAuthService::withFreshToken(supabase::Session session, Renewal renewal, SessionDone done) {
    if (stillGood(session)) return done(std::move(session));
    refresh(session.refreshToken, [this, renewal, done = std::move(done)](Answer answer) {
        if (renewal == Renewal::forCallOnly) return done(renewedSession(answer));
        adoptRenewal(answer, done);
    });
}

void SupabaseAuthService::restoreSession(RestoreDone done) {
    storedSession([this, done = std::move(done)](std::optional<supabase::Session> session) {
        if (!session) return done(std::nullopt);
        if (stillGood(*session)) return done(supabase::accountFromUser(session->user, now()));
        refresh(session->refreshToken, [this, done](Answer answer) {
            // The renewal may answer long after launch. If the user signed in, out or deleted the account
            // meanwhile, the store holds their choice now: neither the renewed session nor its refusal may touch it.
            if (sessionChangedSince(launchMark_)) return done(std::nullopt);
            // The backend refused the session itself: it can never be renewed, so it is not kept. Any other
            // failure (no network, a server error) keeps it for the next try.
            if (answer.status == 400 || answer.status == 401) {
                tokens_->erase(whileAlive(this, [done] { done(std::nullopt); }));
                return;
            }
            adoptRenewal(answer, [this, done](Result<supabase::Session, AuthError> renewed) {
                done(renewed.ok() ? supabase::accountFromUser(renewed.value().user, now()) : std::nullopt);
            });
        });
    });
}

void SupabaseAuthService::startSignOut(Done done) {
    storedSession([this, done = std::move(done)](std::optional<supabase::Session> session) {
        // The local session goes first, whatever the backend says later: a revocation that fails must not sign the
        // user back in at the next launch. A token renewed for the revocation is used once and never stored.
        tokens_->erase(whileAlive(this, [this, session = std::move(session), done]() {
            if (!session) return done(Unit{});
            withFreshToken(*session, Renewal::forCallOnly, [this, done](Result<supabase::Session, AuthError> fresh) {
                if (!fresh.ok()) return done(failure(fresh.error()));
                post(QStringLiteral("/auth/v1/logout"), QStringLiteral("scope=global"), std::nullopt,
                     fresh.value().accessToken, [done](Answer answer) {
                         if (!answer.succeeded()) return done(failure(answer.error()));
                         done(Unit{});
                     });
            });
        }));
    });
}

void SupabaseAuthService::startDeleteAccount(Done done) {
    storedSession([this, done = std::move(done)](std::optional<supabase::Session> session) {
        if (!session) return done(failure(AuthError{AuthError::Unknown{"not signed in"}}));
        // Kept: a failed deletion leaves the user signed in with the renewed session.
        withFreshToken(*session, Renewal::keep, [this, done](Result<supabase::Session, AuthError> fresh) {
            if (!fresh.ok()) return done(failure(fresh.error()));
            const std::string accessToken = fresh.value().accessToken;
            post(QStringLiteral("/functions/v1/delete-account"), {}, std::nullopt, accessToken,
                 [this, accessToken, done](Answer deleted) {
                     if (!deleted.succeeded()) return done(failure(deleted.error()));
                     // The account is gone: so is the local session, whatever the sign-out after it answers.
                     countSessionChange();
                     tokens_->erase(whileAlive(this, [this, accessToken, done] {
                         post(QStringLiteral("/auth/v1/logout"), QStringLiteral("scope=global"), std::nullopt,
                              accessToken, [done](const Answer&) { done(Unit{}); });
                     }));
                 });
        });
    });
}

}  // namespace ostrel
