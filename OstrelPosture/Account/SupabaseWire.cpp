/*
 * Converts the auth backend's JSON answers into values and back. sessionFrom checks a session
 * answer and fixes its expiry, and decodeSession puts stored text through the same check.
 * Session::encode writes the same field names, so stored text reads back through decodeSession.
 * accountFromUser maps a user object to an AccountInfo, httpErrorDescription builds a short error
 * line from an error body, and httpError sorts that line into an AuthError kind. Every field
 * lookup goes through helpers that treat a wrong type as absent rather than throwing.
 */
#include "Account/SupabaseWire.hpp"

#include <QHostAddress>
#include <QString>
#include <algorithm>

#include "Foundation/Numbers.hpp"

namespace ostrel::supabase {

namespace {

using OstrelJSON::Json;

// Null when `object` is not a JSON object or lacks the key, so callers may pass any value, even an
// array or a string, without checking its type first.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Only a string counts; a number, null or object under the key is treated as absent.
std::optional<std::string> text(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The newer key wins when it holds a string, else the older one, else empty text; e.g.
// {"error":"invalid_grant"} gives "invalid_grant" for ("error_code", "error").
std::string firstText(const Json& object, const char* key, const char* olderKey) {
    if (auto value = text(object, key)) return *value;
    return text(object, olderKey).value_or("");
}

// Any JSON number, whole or fractional, is read as a double and truncated through checkedTrunc, so
// 1700.9 becomes 1700.
std::optional<std::int64_t> wholeSeconds(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    return checkedTrunc<std::int64_t>(value->get<double>());
}

}  // namespace

// Empty text when serialization fails, so a caller must treat an empty result as nothing to store.
std::string Session::encode() const {
    Json answer = Json::object();
    answer["access_token"] = accessToken;
    answer["refresh_token"] = refreshToken;
    answer["expires_at"] = expiresAtS;
    answer["user"] = user;
    auto written = OstrelJSON::serialize(answer);
    return written.ok() ? written.value() : std::string();
}

std::optional<Session> sessionFrom(const Json& answer, Instant now) {
    auto access = text(answer, "access_token");
    auto refresh = text(answer, "refresh_token");
    const Json* user = member(answer, "user");
    // Both tokens must be non-empty strings and the user must carry a string id; an empty id still
    // passes here, unlike in accountFromUser.
    if (!access || access->empty() || !refresh || refresh->empty() || !user || !text(*user, "id")) return std::nullopt;
    std::int64_t expiresAtS = 0;
    // expires_at wins, and expires_in is used only when expires_at is missing or not a number: now
    // at 1000.7 s with expires_in 3600 gives 4600. With neither, expiresAtS stays 0, which is an
    // already expired session.
    if (auto at = wholeSeconds(answer, "expires_at")) {
        expiresAtS = *at;
    } else if (auto in = wholeSeconds(answer, "expires_in")) {
        expiresAtS = unixSecondsFloor(now) + *in;
    }
    // The whole user object is kept so encode can write it back unchanged.
    return Session{std::move(*access), std::move(*refresh), expiresAtS, *user};
}

// Text that does not parse gives nothing, the same as parsed text that is not a session.
std::optional<Session> decodeSession(std::string_view stored, Instant now) {
    auto parsed = OstrelJSON::parse(stored);
    if (!parsed.ok()) return std::nullopt;
    return sessionFrom(parsed.value(), now);
}

std::optional<AccountInfo> accountFromUser(const Json& user, Instant now) {
    auto id = text(user, "id");
    if (!id || id->empty()) return std::nullopt;
    AccountInfo account;
    // Going through QString upper-cases the id, so "a1b2" and "A1B2" become the same account id.
    account.userID = QString::fromStdString(*id).toUpper().toStdString();
    account.email = text(user, "email");
    const Json* metadata = member(user, "app_metadata");
    // The optional compares unequal when the provider is absent or not a string, so anything but
    // exactly "apple" falls back to email.
    account.provider = (metadata && text(*metadata, "provider") == "apple") ? AuthProvider::apple : AuthProvider::email;
    account.signedInAt = now;
    return account;
}

std::string httpErrorDescription(int status, const QByteArray& body) {
    Json answer = Json::object();
    // A body that is not JSON leaves `answer` an empty object, and the result is then just "HTTP
    // <status>".
    if (auto parsed = OstrelJSON::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        parsed.ok()) {
        answer = parsed.value();
    }
    const std::string code = firstText(answer, "error_code", "error");
    const std::string message = firstText(answer, "msg", "error_description");
    // Example: status 400 with {"error_code":"bad_code","msg":"Bad thing"} gives "HTTP 400
    // bad_code: Bad thing".
    QString description = QStringLiteral("HTTP %1").arg(status);
    if (!code.empty()) description += QLatin1Char(' ') + QString::fromStdString(code);
    if (!message.empty()) description += QStringLiteral(": ") + QString::fromStdString(message);

    // Counted in characters (code points), so a cut never splits one.
    static constexpr std::size_t maxCharacters = 200;
    std::u32string characters = description.toStdU32String();
    // Drops C0 controls, DEL and C1 controls (0x7f to 0x9f), so a line break in the server's text
    // cannot start a new line where the text is shown.
    std::erase_if(characters, [](char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); });
    // The cut comes after filtering, so the limit counts only the characters that remain.
    if (characters.size() > maxCharacters) characters.resize(maxCharacters);
    return QString::fromStdU32String(characters).toStdString();
}

AuthError httpError(int status, const QByteArray& body) {
    std::string description = httpErrorDescription(status, body);
    const QString lower = QString::fromStdString(description).toLower();
    // Matches the whole lower-cased description, code included: "invalid_credentials" or "Invalid
    // login" qualify, while "invalid" alone does not.
    if (lower.contains(QStringLiteral("invalid")) &&
        (lower.contains(QStringLiteral("credential")) || lower.contains(QStringLiteral("login")))) {
        return {AuthError::InvalidCredentials{}};
    }
    return {AuthError::Unknown{std::move(description)}};
}

std::optional<QUrl> usableBaseUrl(const std::optional<std::string>& url, const std::optional<std::string>& anonKey) {
    // Both values must be present and non-empty; the key is not otherwise checked.
    if (!url || url->empty() || !anonKey || anonKey->empty()) return std::nullopt;
    const QUrl parsed(QString::fromStdString(*url), QUrl::StrictMode);
    // StrictMode refuses text with disallowed characters, and a URL without a host, such as a bare
    // path, is refused too.
    if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    const bool loopback = parsed.host() == QStringLiteral("localhost") || QHostAddress(parsed.host()).isLoopback();
    if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && loopback)) return std::nullopt;
    return parsed;
}

}  // namespace ostrel::supabase
