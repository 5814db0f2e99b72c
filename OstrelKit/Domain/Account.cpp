/*
 * Converts an AccountInfo to and from a JSON object under its own exact key names. The helper
 * member treats a null value the same as a missing key, and required turns a missing key into a
 * DecodeError that names the key as "accountInfo.<key>". encode serializes the object built by
 * toJson, and decode hands the text to OstrelJSON::decode together with fromJson.
 */
#include "Domain/Account.hpp"

namespace ostrel {

namespace {

// The member under its exact key; null counts as missing.
const OstrelJSON::Json* member(const OstrelJSON::Json& object, const char* key) {
    auto found = object.find(key);
    // A present null is reported as missing, so {"email": null} gives no e-mail, and {"userID":
    // null} fails as "accountInfo.userID: missing".
    return (found == object.end() || found->is_null()) ? nullptr : &*found;
}

const OstrelJSON::Json& required(const OstrelJSON::Json& object, const char* key) {
    if (auto value = member(object, key)) return *value;
    throw OstrelJSON::DecodeError(std::string("accountInfo.") + key + ": missing");
}

}  // namespace

OstrelJSON::Json AccountInfo::toJson() const {
    auto object = OstrelJSON::Json::object();
    object["userID"] = userID;
    // An absent e-mail leaves the key out rather than writing null; fromJson reads the missing key
    // back as no e-mail.
    if (email) object["email"] = *email;
    object["provider"] = rawJson(provider);
    object["signedInAt"] = OstrelJSON::formatDate(signedInAt);
    return object;
}

AccountInfo AccountInfo::fromJson(const OstrelJSON::Json& json) {
    if (!json.is_object()) throw OstrelJSON::DecodeError("accountInfo: expected an object");
    AccountInfo info;
    // The required keys are read in the order userID, provider, signedInAt, so the first one that
    // fails decides the error message.
    info.userID = OstrelJSON::readString(required(json, "userID"), "accountInfo.userID");
    if (auto email = member(json, "email")) info.email = OstrelJSON::readString(*email, "accountInfo.email");
    info.provider = readRaw<AuthProvider>(required(json, "provider"), "accountInfo.provider");
    info.signedInAt = OstrelJSON::readDate(required(json, "signedInAt"), "accountInfo.signedInAt");
    return info;
}

Result<std::string, OstrelJSON::EncodeError> AccountInfo::encode() const {
    return OstrelJSON::serialize(toJson());
}

Result<AccountInfo, OstrelJSON::DecodeError> AccountInfo::decode(std::string_view text) {
    return OstrelJSON::decode<AccountInfo>(text, [](const OstrelJSON::Json& json) { return fromJson(json); });
}

}  // namespace ostrel
