#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Analytics/AnalyticsEvent.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"
#include "MCPShared/MCPSnapshot.hpp"

// A typed model of JSON-RPC 2.0 messages. The server's own transport is wider (it echoes ids of any
// JSON value and carries objects as results and error data) and works on untyped JSON; these types
// are the narrow, strict form. Member keys are the member names unchanged.
namespace ostrel {

// A request id: an integer or a string. 7 and "7" are different ids.
struct JSONRPCID {
    struct Number {
        std::int64_t value = 0;
        bool operator==(const Number&) const = default;
    };
    struct String {
        std::string value;
        bool operator==(const String&) const = default;
    };
    std::variant<Number, String> kind;

    static JSONRPCID number(std::int64_t value) { return {Number{value}}; }
    static JSONRPCID string(std::string value) { return {String{std::move(value)}}; }

    // The bare value: a JSON integer or a JSON string.
    OstrelJSON::Json toJson() const;
    // An integer first (a fraction such as 7.5 is none), then a string; the string attempt's failure
    // is the one reported.
    static JSONRPCID fromJson(const OstrelJSON::Json& json);

    bool operator==(const JSONRPCID&) const = default;
};

struct JSONRPCError {
    std::int64_t code = 0;
    std::string message;
    std::optional<std::string> data;

    OstrelJSON::Json toJson() const;
    // "code" (integer) and "message" (string) are required; "data" may be missing or null, and
    // anything but a string there fails.
    static JSONRPCError fromJson(const OstrelJSON::Json& json);

    bool operator==(const JSONRPCError&) const = default;
};

struct JSONRPCRequest {
    std::string jsonrpc;
    std::optional<JSONRPCID> id;  // absent for a notification
    std::string method;
    std::optional<AnalyticsParams> params;  // flat: no nested objects, arrays or nulls

    OstrelJSON::Json toJson() const;
    // "jsonrpc" and "method" are required strings; "id" and "params" may be missing or null.
    static JSONRPCRequest fromJson(const OstrelJSON::Json& json);

    Result<std::string, OstrelJSON::EncodeError> encode() const;
    static Result<JSONRPCRequest, OstrelJSON::DecodeError> decode(std::string_view text);

    bool operator==(const JSONRPCRequest&) const = default;
};

struct JSONRPCResponse {
    std::string jsonrpc;
    std::optional<JSONRPCID> id;
    std::optional<std::string> result;
    std::optional<JSONRPCError> error;

    OstrelJSON::Json toJson() const;
    // "jsonrpc" is required; "id", "result" and "error" may be missing or null.
    static JSONRPCResponse fromJson(const OstrelJSON::Json& json);

    Result<std::string, OstrelJSON::EncodeError> encode() const;
    static Result<JSONRPCResponse, OstrelJSON::DecodeError> decode(std::string_view text);

    bool operator==(const JSONRPCResponse&) const = default;
};

// A snapshot together with a staleness limit and a time. Not coded.
struct MCPContext {
    std::optional<MCPSnapshot> snapshot;
    double staleAfter = 0;  // seconds
    Instant now{};

    bool operator==(const MCPContext&) const = default;
};

}  // namespace ostrel
