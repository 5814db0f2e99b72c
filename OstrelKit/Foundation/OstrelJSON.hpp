#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"
#include "Foundation/Uuid.hpp"

// The one JSON coder of every file the engine, the server and the application write or read.
// Parsing uses nlohmann; writing is ours: compact, members sorted by key (byte order), "/" written
// as "\/", doubles in their shortest round-trip form with whole values written without ".0",
// non-finite numbers refused. Record keys are converted camel -> snake on writing and
// snake -> camel on reading; keys of string-keyed maps are written and read exactly as they stand.
namespace ostrel::OstrelJSON {

using Json = nlohmann::json;

struct EncodeError {
    std::string message;
    bool operator==(const EncodeError&) const = default;
};

// A decoding failure; readers throw it and the edges turn it into a Result.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Record keys: sessionId -> session_id, cameraID -> camera_id, myURLKey -> my_url_key, l3Enabled -> l3_enabled.
std::string camelToSnake(std::string_view key);
// session_id -> sessionId; a single piece is left unchanged; leading/trailing underscores are kept.
std::string snakeToCamel(std::string_view key);

// Writes a value as described above; fails on a NaN or infinite number anywhere inside.
Result<std::string, EncodeError> serialize(const Json& value);
// Appends `text` as serialize writes a string: in quotes, with "/" and control characters escaped.
void appendQuoted(std::string& out, std::string_view text);
// Parses JSON text; fails on malformed text (nothing is repaired), on nesting deeper than 512 levels
// and on more than a million elements (one, plus every "[", "{" and "," outside strings), so no
// text can build a tree far larger than itself.
Result<Json, DecodeError> parse(std::string_view text);

// "2026-03-01T08:15:00Z": UTC, whole seconds, a fraction truncated toward the earlier second.
std::string formatDate(Instant at);
// Reads the internet date-time form with "Z" or a numeric offset; a fraction or any other form fails,
// and so does a date an Instant cannot hold (before 1677-09-21T00:12:44Z or after 2262-04-11T23:47:16Z).
std::optional<Instant> parseDate(std::string_view text);

// Strict scalar readers: an integer takes only a whole number in range (2, 2.0 and 1e3 alike),
// a Boolean only true/false, a double any number, a string only a string.
double readDouble(const Json& value, std::string_view what = "value");
std::int64_t readInt(const Json& value, std::string_view what = "value");
bool readBool(const Json& value, std::string_view what = "value");
std::string readString(const Json& value, std::string_view what = "value");
Instant readDate(const Json& value, std::string_view what = "value");
Uuid readUuid(const Json& value, std::string_view what = "value");

// Builds one record; every coding key goes through camelToSnake. Absent optionals are left out.
class ObjectWriter {
public:
    ObjectWriter& field(std::string_view codingKey, Json value);
    ObjectWriter& date(std::string_view codingKey, Instant at);
    ObjectWriter& uuid(std::string_view codingKey, const Uuid& id);
    template <typename T>
    ObjectWriter& optional(std::string_view codingKey, const std::optional<T>& value) {
        if (value) field(codingKey, Json(*value));
        return *this;
    }
    ObjectWriter& optionalDate(std::string_view codingKey, const std::optional<Instant>& at);
    Json done() { return std::move(object_); }

private:
    Json object_ = Json::object();
};

// Reads one record: each member's key goes through snakeToCamel before it is matched against a
// coding key; members that match nothing are skipped; a missing required member fails.
// A member whose value is null counts as missing.
class ObjectReader {
public:
    ObjectReader(const Json& object, std::string_view what);

    const Json* find(std::string_view codingKey) const;
    const Json& require(std::string_view codingKey) const;

    double reqDouble(std::string_view codingKey) const;
    std::int64_t reqInt(std::string_view codingKey) const;
    bool reqBool(std::string_view codingKey) const;
    std::string reqString(std::string_view codingKey) const;
    Instant reqDate(std::string_view codingKey) const;
    Uuid reqUuid(std::string_view codingKey) const;

    std::optional<double> optDouble(std::string_view codingKey) const;
    std::optional<std::int64_t> optInt(std::string_view codingKey) const;
    std::optional<bool> optBool(std::string_view codingKey) const;
    std::optional<std::string> optString(std::string_view codingKey) const;
    std::optional<Instant> optDate(std::string_view codingKey) const;

    // Text for error messages: "<what>.<codingKey>".
    std::string path(std::string_view codingKey) const;

private:
    const Json& object_;
    std::string what_;
};

// Decodes text with a reader function that throws DecodeError (or nlohmann's errors) on failure.
template <typename T, typename ReadFn>
Result<T, DecodeError> decode(std::string_view text, ReadFn read) {
    auto parsed = parse(text);
    if (!parsed) return failure(parsed.error());
    try {
        return read(parsed.value());
    } catch (const DecodeError& e) {
        return failure(e);
    } catch (const nlohmann::json::exception& e) {
        return failure(DecodeError(e.what()));
    }
}

}  // namespace ostrel::OstrelJSON
