/*
 * Writes Json values as compact text and reads text back into Json, converts keys between
 * camelCase and snake_case, reads typed values with error messages that name the value, and
 * formats and parses UTC dates. `serialize` walks the value recursively through `write`, and
 * `parse` first runs a byte-level pre-scan (`exceededLimit`) before handing the text to the Json
 * library. Inner functions throw `EncodeError` or `DecodeError`; `serialize` and `parse` turn
 * these into failure results, while the read functions and reader methods let them propagate.
 * `ObjectWriter` stores each field under the snake_case form of its coding key, and `ObjectReader`
 * finds a member by checking whether its key converts back to the coding key, treating a null
 * member as absent.
 */
#include "Foundation/OstrelJSON.hpp"

#include <fmt/format.h>

#include <cctype>

#include "Foundation/Calendar.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel::OstrelJSON {

namespace {

// Deeper nesting than this is refused on reading and writing, so neither can exhaust the stack.
constexpr int maxDepth = 512;
// A text with more elements than this is refused before parsing. Elements are counted as one plus
// every "[", "{" and "," outside strings: at least the number of values, two per value for the costly
// ones (an empty object costs some 190 bytes parsed, from three bytes of text "{},"). So what one text
// can build stays near 130 MiB; the largest text we read legitimately (three days of baseline
// windows) counts about 130,000.
constexpr std::size_t maxElements = 1'000'000;

// ASCII-only tests that do not depend on the locale: bytes of UTF-8 sequences are neither upper
// nor lower case, so toLower and toUpper pass them through unchanged.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Besides control characters, the quote and the backslash, '/' is escaped too; bytes from 0x80 up
// are written raw.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c == '/';
}

// The two-character escape of a character that needs escaping; empty for the control characters that
// have none (written as "\u00XX").
std::string_view shortEscape(unsigned char c) {
    using namespace std::string_view_literals;
    switch (c) {
        case '"': return "\\\""sv;
        case '\\': return "\\\\"sv;
        case '/': return "\\/"sv;
        case '\b': return "\\b"sv;
        case '\f': return "\\f"sv;
        case '\n': return "\\n"sv;
        case '\r': return "\\r"sv;
        case '\t': return "\\t"sv;
        // Reached only for control characters other than \b, \f, \n, \r and \t, because
        // needsEscape lets nothing else through to here.
        default: return {};
    }
}

void write(std::string& out, const Json& value, int depth) {
    // The root is written at depth 0, so a value inside 513 nested containers throws and fails the
    // whole write.
    if (depth > maxDepth) throw EncodeError{"value is nested too deeply"};
    switch (value.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += fmt::format("{}", value.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += fmt::format("{}", value.get<std::uint64_t>()); break;
        case Json::value_t::number_float: {
            double d = value.get<double>();
            // NaN and infinities have no JSON form; serialize discards the partial output and
            // returns the error.
            if (!std::isfinite(d)) throw EncodeError{"a number is not finite"};
            // A whole float such as 3.0 comes out as "3", so it reads back as an integer;
            // readIntAt accepts both forms.
            out += formatShortest(d);
            break;
        }
        case Json::value_t::string: appendQuoted(out, value.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                write(out, element, depth + 1);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            // The object's map is ordered by byte-wise key comparison: sorted keys for free.
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out.push_back(',');
                first = false;
                appendQuoted(out, key);
                out.push_back(':');
                write(out, member, depth + 1);
            }
            out.push_back('}');
            break;
        }
        // Any value type not handled above fails the whole write.
        default: throw EncodeError{"value has no JSON form"};
    }
}

// Nesting depth and element count (above), measured before parsing; nothing when both are within
// their limits, else what was exceeded.
std::optional<std::string_view> exceededLimit(std::string_view text) {
    int depth = 0;
    // Starting at one counts a bare scalar; "[1,2]" counts 1 + "[" + "," = 3.
    std::size_t elements = 1;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skipping the escaped character keeps \" from ending the string; a trailing
                // backslash simply ends the loop.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Only openings are checked; stray closers can drive depth below zero, and the parser
            // then rejects the malformed text.
            if (++depth > maxDepth) return "JSON is nested too deeply";
            if (++elements > maxElements) return "JSON has too many elements";
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',') {
            if (++elements > maxElements) return "JSON has too many elements";
        }
    }
    return std::nullopt;
}

// Reads exactly `count` ASCII digits with no sign; on a non-digit it returns false and `value`
// holds only the digits read so far.
bool digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Names the value being read in an error message: "<what>", or "<what>.<key>" for a record's member.
// Formatted only when a read fails, as records are read member by member and nearly always succeed.
struct Where {
    // Both views must outlive the Where; they come from the caller's arguments or the reader's
    // `what_`.
    std::string_view what;
    std::string_view key;
};

[[noreturn]] void typeError(const Where& where, std::string_view expected) {
    if (where.key.empty()) throw DecodeError(fmt::format("{}: expected {}", where.what, expected));
    throw DecodeError(fmt::format("{}.{}: expected {}", where.what, where.key, expected));
}

double readDoubleAt(const Json& value, const Where& where) {
    if (!value.is_number()) typeError(where, "a number");
    return value.get<double>();
}

std::int64_t readIntAt(const Json& value, const Where& where) {
    // Unsigned numbers are excluded here so that they go through the range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        // An unsigned value above the int64 maximum, such as 9223372036854775808, is refused
        // rather than wrapped.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            typeError(where, "a whole number in range");
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        auto whole = checkedTrunc<std::int64_t>(d);
        // A float is accepted only when it is exactly whole: 5.0 gives 5, while 5.5 fails, and so
        // does 1e19, which checkedTrunc finds out of range.
        if (whole && static_cast<double>(*whole) == d) return *whole;
        typeError(where, "a whole number in range");
    }
    typeError(where, "a whole number");
}

bool readBoolAt(const Json& value, const Where& where) {
    if (!value.is_boolean()) typeError(where, "true or false");
    return value.get<bool>();
}

const std::string& stringAt(const Json& value, const Where& where) {
    if (!value.is_string()) typeError(where, "a string");
    return value.get_ref<const std::string&>();
}

Instant readDateAt(const Json& value, const Where& where) {
    auto at = parseDate(stringAt(value, where));
    if (!at) typeError(where, "a date such as 2026-03-01T08:15:00Z");
    return *at;
}

Uuid readUuidAt(const Json& value, const Where& where) {
    auto id = Uuid::parse(stringAt(value, where));
    if (!id) typeError(where, "a UUID");
    return *id;
}

}  // namespace

std::string camelToSnake(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 4);
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        // An underscore goes before an upper-case letter that follows a non-upper one or starts a
        // word after an acronym: "userID" becomes "user_id" and "HTTPServer" becomes
        // "http_server".
        if (i > 0 && isUpper(c)) {
            bool previousUpper = isUpper(key[i - 1]);
            bool nextLower = i + 1 < key.size() && isLower(key[i + 1]);
            if (!previousUpper || nextLower) out.push_back('_');
        }
        out.push_back(toLower(c));
    }
    return out;
}

std::string snakeToCamel(std::string_view key) {
    size_t first = key.find_first_not_of('_');
    // An empty key, or one made only of underscores, is returned unchanged.
    if (first == std::string_view::npos) return std::string(key);
    size_t last = key.find_last_not_of('_');
    std::string_view middle = key.substr(first, last - first + 1);
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Runs of underscores give empty pieces, which are skipped, so "a__b" becomes "aB".
    while (start <= middle.size()) {
        size_t end = middle.find('_', start);
        if (end == std::string_view::npos) end = middle.size();
        if (end > start) pieces.push_back(middle.substr(start, end - start));
        start = end + 1;
    }
    std::string out(key.substr(0, first));
    // A single piece is kept verbatim, case included; with several pieces every letter is
    // re-cased, so "__max_load_s_" becomes "__maxLoadS_".
    if (pieces.size() <= 1) {
        out.append(middle);
    } else {
        for (size_t p = 0; p < pieces.size(); ++p) {
            for (size_t i = 0; i < pieces[p].size(); ++i) {
                char c = pieces[p][i];
                out.push_back(p > 0 && i == 0 ? toUpper(c) : toLower(c));
            }
        }
    }
    out.append(key.substr(last + 1));
    return out;
}

void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c)) continue;
        // Runs of characters that stand as they are go in whole.
        out.append(text.data() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        if (std::string_view escape = shortEscape(c); !escape.empty()) {
            out.append(escape.data(), escape.size());
        } else {
            out += fmt::format("\\u{:04x}", c);
        }
    }
    out.append(text.data() + plainFrom, text.size() - plainFrom);
    out.push_back('"');
}

// Produces compact text with no whitespace between tokens.
Result<std::string, EncodeError> serialize(const Json& value) {
    std::string out;
    try {
        write(out, value, 0);
    } catch (const EncodeError& e) {
        return failure(e);
    }
    return out;
}

Result<Json, DecodeError> parse(std::string_view text) {
    // The pre-scan rejects an oversized or overly deep text before the library builds anything
    // from it.
    if (auto exceeded = exceededLimit(text)) return failure(DecodeError(std::string(*exceeded)));
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        // Any exception from the library's parser becomes a DecodeError that carries its message.
        return failure(DecodeError(e.what()));
    }
}

// Always writes UTC with a trailing "Z" and no fraction of a second.
std::string formatDate(Instant at) {
    LocalDateTime t = FixedOffsetCalendar(0).local(at);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.date.year, t.date.month, t.date.day, t.hour, t.minute,
                       t.second);
}

std::optional<Instant> parseDate(std::string_view text) {
    using std::chrono::seconds;
    using std::chrono::sys_seconds;
    int year, month, day, hour, minute, second;
    // Nineteen characters of date and time plus at least one zone character, so the indexed checks
    // below stay in range.
    if (text.size() < 20) return std::nullopt;
    if (!digits(text, 0, 4, year) || text[4] != '-' || !digits(text, 5, 2, month) || text[7] != '-' ||
        !digits(text, 8, 2, day) || text[10] != 'T' || !digits(text, 11, 2, hour) || text[13] != ':' ||
        !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // A second of 60 is refused, as is any date isValidDate rejects, such as February 30.
    if (!isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // Only "Z" or "+HH:MM"/"-HH:MM" may follow, so fractional seconds make the text malformed.
    std::string_view zone = text.substr(19);
    int offsetS = 0;
    if (zone == "Z") {
        offsetS = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh, om;
        if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        // The sign applies to both parts: "-05:30" gives -19800 seconds.
        offsetS = (oh * 3600 + om * 60) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // A date the clock cannot hold (before 1677 or after 2262) is malformed like any other.
    auto local = sys_seconds(toSysDays(CivilDate{year, month, day})) + seconds(hour * 3600 + minute * 60 + second);
    // Subtracting the offset turns local time into UTC: "2026-03-01T09:15:00+01:00" gives
    // 08:15:00Z.
    return instantIfHeld(local - seconds(offsetS));
}

// With an empty key, error messages read "<what>: expected ...".
double readDouble(const Json& value, std::string_view what) {
    return readDoubleAt(value, {what, {}});
}
std::int64_t readInt(const Json& value, std::string_view what) {
    return readIntAt(value, {what, {}});
}
bool readBool(const Json& value, std::string_view what) {
    return readBoolAt(value, {what, {}});
}
std::string readString(const Json& value, std::string_view what) {
    return stringAt(value, {what, {}});
}
Instant readDate(const Json& value, std::string_view what) {
    return readDateAt(value, {what, {}});
}
Uuid readUuid(const Json& value, std::string_view what) {
    return readUuidAt(value, {what, {}});
}

// The key is stored in snake_case ("maxLoad" becomes "max_load"); writing another coding key with
// the same snake form replaces the earlier value.
ObjectWriter& ObjectWriter::field(std::string_view codingKey, Json value) {
    object_[camelToSnake(codingKey)] = std::move(value);
    return *this;
}

ObjectWriter& ObjectWriter::date(std::string_view codingKey, Instant at) { return field(codingKey, formatDate(at)); }

ObjectWriter& ObjectWriter::uuid(std::string_view codingKey, const Uuid& id) {
    return field(codingKey, id.toString());
}

// An absent date writes no member at all; the reader treats a missing member and a null one alike.
ObjectWriter& ObjectWriter::optionalDate(std::string_view codingKey, const std::optional<Instant>& at) {
    if (at) date(codingKey, *at);
    return *this;
}

ObjectReader::ObjectReader(const Json& object, std::string_view what) : object_(object), what_(what) {
    // Anything other than an object is refused at construction, so every lookup can iterate
    // members.
    if (!object_.is_object()) typeError({what_, {}}, "an object");
}

namespace {
// Whether snakeToCamel(snake) == camel, without building the converted key (readers match every
// member against every field, so this runs often).
bool convertsTo(std::string_view snake, std::string_view camel) {
    // Mirrors snakeToCamel step by step but compares as it goes, so the two must change together.
    size_t first = snake.find_first_not_of('_');
    if (first == std::string_view::npos) return snake == camel;
    size_t last = snake.find_last_not_of('_');
    std::string_view middle = snake.substr(first, last - first + 1);
    std::string_view lead = snake.substr(0, first), trail = snake.substr(last + 1);
    if (camel.size() < lead.size() + trail.size() || camel.substr(0, lead.size()) != lead ||
        camel.substr(camel.size() - trail.size()) != trail) {
        return false;
    }
    std::string_view body = camel.substr(lead.size(), camel.size() - lead.size() - trail.size());
    // A middle without underscores is compared verbatim, just as snakeToCamel leaves a single
    // piece unchanged.
    if (middle.find('_') == std::string_view::npos) return body == middle;
    size_t at = 0;
    bool newPiece = false;  // the middle never starts with "_", so the first piece stays lower-case
    for (char c : middle) {
        if (c == '_') {
            newPiece = true;
            continue;
        }
        // After one or more underscores the next letter must be upper case; all other letters must
        // be lower case.
        char expected = newPiece ? toUpper(c) : toLower(c);
        newPiece = false;
        if (at >= body.size() || body[at] != expected) return false;
        ++at;
    }
    // The whole body must be used up, so a longer coding key does not match.
    return at == body.size();
}
}  // namespace

// Scans every member on each lookup; when several keys convert to the same coding key, such as
// "max_load" and "max__load", the one met last in iteration order wins.
const Json* ObjectReader::find(std::string_view codingKey) const {
    const Json* found = nullptr;
    for (const auto& [key, member] : object_.items()) {
        if (convertsTo(key, codingKey)) found = &member;
    }
    // A null member counts as absent, so optional getters give nothing and require reports it as
    // missing.
    if (found && found->is_null()) return nullptr;
    return found;
}

const Json& ObjectReader::require(std::string_view codingKey) const {
    const Json* member = find(codingKey);
    // A member that is absent or null gives "<what>.<key>: missing".
    if (!member) throw DecodeError(fmt::format("{}: missing", path(codingKey)));
    return *member;
}

std::string ObjectReader::path(std::string_view codingKey) const { return fmt::format("{}.{}", what_, codingKey); }

// Required getters fail either with "missing" or with "expected ...", naming the member in both
// cases.
double ObjectReader::reqDouble(std::string_view k) const {
    return readDoubleAt(require(k), {what_, k});
}
std::int64_t ObjectReader::reqInt(std::string_view k) const {
    return readIntAt(require(k), {what_, k});
}
bool ObjectReader::reqBool(std::string_view k) const {
    return readBoolAt(require(k), {what_, k});
}
std::string ObjectReader::reqString(std::string_view k) const {
    return stringAt(require(k), {what_, k});
}
Instant ObjectReader::reqDate(std::string_view k) const {
    return readDateAt(require(k), {what_, k});
}
Uuid ObjectReader::reqUuid(std::string_view k) const {
    return readUuidAt(require(k), {what_, k});
}

// Optional getters give nothing for an absent or null member, but a present member of the wrong
// type still throws.
std::optional<double> ObjectReader::optDouble(std::string_view k) const {
    if (const Json* m = find(k)) return readDoubleAt(*m, {what_, k});
    return std::nullopt;
}
std::optional<std::int64_t> ObjectReader::optInt(std::string_view k) const {
    if (const Json* m = find(k)) return readIntAt(*m, {what_, k});
    return std::nullopt;
}
std::optional<bool> ObjectReader::optBool(std::string_view k) const {
    if (const Json* m = find(k)) return readBoolAt(*m, {what_, k});
    return std::nullopt;
}
std::optional<std::string> ObjectReader::optString(std::string_view k) const {
    if (const Json* m = find(k)) return stringAt(*m, {what_, k});
    return std::nullopt;
}
std::optional<Instant> ObjectReader::optDate(std::string_view k) const {
    if (const Json* m = find(k)) return readDateAt(*m, {what_, k});
    return std::nullopt;
}

}  // namespace ostrel::OstrelJSON
