/*
 * Reads one inbox request with a size cap and without following links, parses its JSON into an
 * InboxRequest, and maps its key onto the tunables it names.
 */
#include "MCP/RequestFile.hpp"

#include <cmath>
#include <utility>

#include "Foundation/Files.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
#include "MCPShared/SnakeCase.hpp"

namespace ostrel {

std::optional<InboxRequest> InboxRequest::parse(std::string_view text) {
    auto parsed = OstrelJSON::parse(text);
    // Valid JSON whose top level is not an object, such as an array, is malformed.
    if (!parsed || !parsed.value().is_object()) return std::nullopt;
    const OstrelJSON::Json& object = parsed.value();
    const auto key = object.find("key");
    if (key == object.end() || !key->is_string()) return std::nullopt;

    InboxRequest request{.key = key->get<std::string>(), .requestedAt = std::nullopt, .value = std::nullopt};
    // A requested_at that is missing, not a string, or not a date leaves requestedAt empty, so
    // expiredAt never turns the request down.
    if (const auto at = object.find("requested_at"); at != object.end() && at->is_string()) {
        request.requestedAt = OstrelJSON::parseDate(at->get<std::string>());
    }
    // A value that is not a number, such as a string or null, leaves value empty, which applies as
    // a reset to the default.
    if (const auto value = object.find("value"); value != object.end() && value->is_number()) {
        const double number = value->get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        request.value = number;
    }
    return request;
}

std::optional<std::vector<TuningKey>> requestedTuningKeys(std::string_view key) {
    if (key == "all") return std::vector<TuningKey>(allTuningKeys.begin(), allTuningKeys.end());
    for (TuningKey candidate : allTuningKeys) {
        // The match is exact and case-sensitive against each tunable's snake-case name; the first
        // match is the only one returned.
        if (snakeCase(rawValue(candidate)) == key) return std::vector<TuningKey>{candidate};
    }
    return std::nullopt;
}

std::optional<std::string> readRequestFile(FileSystem& files, const std::filesystem::path& path) {
    auto text = files.readFile(path, requestFileMaxBytes, Links::refuse);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

}  // namespace ostrel
