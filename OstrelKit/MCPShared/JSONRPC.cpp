/*
 * Converts the typed JSON-RPC messages to and from Json and text. Each fromJson reads through an
 * ObjectReader labelled "request", "response" or "error", so the path in a thrown DecodeError
 * names the message. encode and decode wrap serialization and parsing so callers get a Result.
 * Requests and responses handle their ids through the two helpers below, so both treat them alike.
 */
#include "MCPShared/JSONRPC.hpp"

namespace ostrel {

using OstrelJSON::Json;
using OstrelJSON::ObjectReader;

namespace {

// The optional id of a request or a response: missing and null are both absent.
std::optional<JSONRPCID> optionalId(const ObjectReader& reader) {
    if (const Json* id = reader.find("id")) return JSONRPCID::fromJson(*id);
    return std::nullopt;
}

void putId(Json& object, const std::optional<JSONRPCID>& id) {
    // A message without an id gets no "id" member at all, not a null.
    if (id) object["id"] = id->toJson();
}

}  // namespace

Json JSONRPCID::toJson() const {
    return std::visit([](const auto& c) { return Json(c.value); }, kind);
}

JSONRPCID JSONRPCID::fromJson(const Json& json) {
    try {
        return number(OstrelJSON::readInt(json, "id"));
    } catch (const OstrelJSON::DecodeError&) {
        return string(OstrelJSON::readString(json, "id"));
    }
}

Json JSONRPCError::toJson() const {
    Json object = {{"code", code}, {"message", message}};
    if (data) object["data"] = *data;
    return object;
}

JSONRPCError JSONRPCError::fromJson(const Json& json) {
    ObjectReader r(json, "error");
    return JSONRPCError{.code = r.reqInt("code"), .message = r.reqString("message"), .data = r.optString("data")};
}

Json JSONRPCRequest::toJson() const {
    Json object = {{"jsonrpc", jsonrpc}, {"method", method}};
    putId(object, id);
    if (params) {
        Json flat = Json::object();
        // Each flat value is converted on its own; an empty map still yields an empty "params"
        // object.
        for (const auto& [key, value] : *params) flat[key] = ostrel::toJson(value);
        object["params"] = std::move(flat);
    }
    return object;
}

JSONRPCRequest JSONRPCRequest::fromJson(const Json& json) {
    ObjectReader r(json, "request");
    // Members of a braced initializer are read left to right, so a missing "jsonrpc" is reported
    // before a bad "id" or "method".
    JSONRPCRequest request{.jsonrpc = r.reqString("jsonrpc"),
                           .id = optionalId(r),
                           .method = r.reqString("method"),
                           .params = std::nullopt};
    if (const Json* params = r.find("params")) {
        // An array, string or number here is rejected before any member is looked at.
        if (!params->is_object()) throw OstrelJSON::DecodeError(r.path("params") + ": expected an object");
        AnalyticsParams flat;
        for (const auto& [key, value] : params->items()) flat.emplace(key, analyticsValueFromJson(value));
        request.params = std::move(flat);
    }
    return request;
}

Result<std::string, OstrelJSON::EncodeError> JSONRPCRequest::encode() const {
    return OstrelJSON::serialize(toJson());
}

Result<JSONRPCRequest, OstrelJSON::DecodeError> JSONRPCRequest::decode(std::string_view text) {
    return OstrelJSON::decode<JSONRPCRequest>(text, [](const Json& json) { return fromJson(json); });
}

Json JSONRPCResponse::toJson() const {
    Json object = {{"jsonrpc", jsonrpc}};
    putId(object, id);
    // Each of result and error is written on its own whenever it is set.
    if (result) object["result"] = *result;
    if (error) object["error"] = error->toJson();
    return object;
}

JSONRPCResponse JSONRPCResponse::fromJson(const Json& json) {
    ObjectReader r(json, "response");
    // result is read only as a string, so an object or a number there makes the whole response
    // fail to decode.
    JSONRPCResponse response{
        .jsonrpc = r.reqString("jsonrpc"), .id = optionalId(r), .result = r.optString("result"), .error = std::nullopt};
    if (const Json* error = r.find("error")) response.error = JSONRPCError::fromJson(*error);
    return response;
}

Result<std::string, OstrelJSON::EncodeError> JSONRPCResponse::encode() const {
    return OstrelJSON::serialize(toJson());
}

Result<JSONRPCResponse, OstrelJSON::DecodeError> JSONRPCResponse::decode(std::string_view text) {
    return OstrelJSON::decode<JSONRPCResponse>(text, [](const Json& json) { return fromJson(json); });
}

}  // namespace ostrel
