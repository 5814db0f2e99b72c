#pragma once
#include <QByteArray>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>

#include "Account/AuthService.hpp"
#include "Analytics/OstrelJSON.hpp"
#include "Foundation/Time.hpp"

// The hosted backend's auth answers and errors as values: what a session answer holds, how a backend user becomes
// an account, and how a failed call becomes an AuthError. No network here.
namespace ostrel::supabase {

// A session the backend issued: the tokens, when the access token runs out, and the user it belongs to.
struct Session {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresAtS = 0;  // Unix seconds
    OstrelJSON::Json user;

    // The session answer's own shape, so the stored text reads like the answer it came from.
    std::string encode() const;
    bool operator==(const Session&) const = default;
};

// A session answer (or a stored one): access_token, refresh_token, user with an id, and expires_at (else
// expires_in from `now`, else already expired). Anything else is not a session.
std::optional<Session> sessionFrom(const OstrelJSON::Json& answer, Instant now);
std::optional<Session> decodeSession(std::string_view text, Instant now);

// A backend user as an account: the id upper-cased, the e-mail when it is text, Apple when the application
// metadata's "provider" is exactly the string "apple", signed in `now`. None without an id.
std::optional<AccountInfo> accountFromUser(const OstrelJSON::Json& user, Instant now);

// "HTTP <status> <code>: <message>" from the error answer's error_code and msg (older servers: error and
// error_description), without control characters and cut to 200 characters. Nothing else of the answer, the
// request or its headers ever reaches the text.
std::string httpErrorDescription(int status, const QByteArray& body);
// Invalid credentials when the description speaks of an invalid credential or login, else unknown with it.
AuthError httpError(int status, const QByteArray& body);

// The service's address when the configuration can be used: a URL that parses with a host, https (http only to
// loopback hosts, for tests), and a key that is not empty.
std::optional<QUrl> usableBaseUrl(const std::optional<std::string>& url, const std::optional<std::string>& anonKey);

}  // namespace ostrel::supabase
