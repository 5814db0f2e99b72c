/*
 * Converts analytics events to and from JSON. Each parameter value is written as a bare scalar and
 * read back by trying bool, integer, double and string in turn. toJson and fromJson work on the
 * JSON tree and throw DecodeError on bad input. encode and decode wrap them with the library's
 * serializer and parser and return a Result.
 */
#include "Analytics/AnalyticsEvent.hpp"

#include <utility>

namespace ostrel {

namespace {

using OstrelJSON::DecodeError;
using OstrelJSON::Json;

}  // namespace

Json toJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

AnalyticsValue analyticsValueFromJson(const Json& json) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number()) {
        // A whole number in range reads as an integer however it was written; anything else as a double.
        try {
            return OstrelJSON::readInt(json, "params value");
        } catch (const DecodeError&) {
            // Reached when readInt rejects the number, for example 2.5; the same JSON is then read
            // again as a double.
            return OstrelJSON::readDouble(json, "params value");
        }
    }
    if (json.is_string()) return json.get<std::string>();
    throw DecodeError("params value: expected a string, number or Boolean");
}

Json AnalyticsEvent::toJson() const {
    Json paramsJson = Json::object();
    for (const auto& [key, value] : params) paramsJson[key] = ostrel::toJson(value);
    return OstrelJSON::ObjectWriter()
        .field("name", rawJson(name))
        .field("params", std::move(paramsJson))
        .date("timestamp", timestamp)
        .uuid("sessionId", sessionID)
        .done();
}

AnalyticsEvent AnalyticsEvent::fromJson(const Json& json) {
    OstrelJSON::ObjectReader reader(json, "event");
    AnalyticsEvent event;
    event.name = readRaw<EventName>(reader.require("name"), reader.path("name"));
    const Json& paramsJson = reader.require("params");
    // Rejects a params member that is present but is not an object, such as an array or a string.
    if (!paramsJson.is_object()) throw DecodeError(reader.path("params") + ": expected an object");
    // Keys are kept as they stand. A null, array or object value makes analyticsValueFromJson
    // throw, so one bad parameter fails the whole event.
    for (const auto& [key, value] : paramsJson.items()) event.params.emplace(key, analyticsValueFromJson(value));
    event.timestamp = reader.reqDate("timestamp");
    event.sessionID = reader.reqUuid("sessionId");
    return event;
}

Result<std::string, OstrelJSON::EncodeError> AnalyticsEvent::encode() const {
    return OstrelJSON::serialize(toJson());
}

Result<AnalyticsEvent, DecodeError> AnalyticsEvent::decode(std::string_view text) {
    return OstrelJSON::decode<AnalyticsEvent>(text, [](const Json& json) { return fromJson(json); });
}

}  // namespace ostrel
