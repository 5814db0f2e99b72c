/*
 * Answers the MCP server's resource reads and builds its resource list. A read first checks the
 * snapshot file for the disabled marker, which fails every URI alike. A buckets URI then goes to
 * the day file named by its date, and any other URI is looked up in a table of body builders that
 * each turn a live snapshot into JSON, with an absent or quit snapshot giving app_not_running.
 * Day-file bucket text is kept between reads by path and file identity, already quoted, and
 * spliced into a hand-built reply whose bytes match what serialising the whole contents object
 * would give.
 */
#include <array>

#include "Domain/DayLedger.hpp"
#include "MCPServer.hpp"
#include "MCPShared/SnapshotFile.hpp"

namespace ostrel {

using Json = OstrelJSON::Json;

namespace {

constexpr std::string_view mimeType = "application/json";
constexpr std::string_view bucketsPrefix = "posture://buckets/";

struct ResourceInfo {
    std::string_view uri;
    std::string_view name;
    std::string_view description;
};

// Listing order. The buckets entry is a template: reading its URI literally passes "{date}" to
// bucketsResource, which fails the date test and answers -32602.
constexpr std::array<ResourceInfo, 7> resources{{
    {"posture://current", "Current posture", "Live neck load, tilt and zone (honest unknowns)"},
    {"posture://today", "Today summary", "Monitored time, healthy %, peak, nudges"},
    {"posture://fatigue", "Fatigue", "Fatigue index, headroom, budget, ETA to high"},
    {"posture://settings", "Settings", "Read-only settings summary"},
    {"posture://frame", "Derived frame", "Full gated derived frame (DIY)"},
    {"posture://buckets/{date}", "5-minute buckets", "Bucket5m array for a date or 'today' (DIY)"},
    {"posture://config", "Tuning config", "Tunables, ranges, pending requests (DIY)"},
}};

// Shared by a missing or quit snapshot and by a frame block that cannot be serialised.
Json notRunning() {
    return {{"state", "app_not_running"}};
}

// A snapshot counts as live when there is one and the application has not recorded that it quit.
const MCPSnapshot* alive(const std::optional<MCPSnapshot>& snapshot) {
    if (!snapshot || snapshot->runState == "quit") return nullptr;
    // The pointer refers into the caller's optional and stays valid only while that optional is
    // unchanged.
    return &*snapshot;
}

// The posture word from the live load, or the run state when there is no live load.
std::string stateWord(const MCPSnapshot& s) {
    if (!s.current) return s.runState;
    double kg = s.current->neckLoadKg;
    // The bounds are inclusive: 20.0 kg is heavy, 12.0 is watch and 11.9 is good.
    if (kg >= 20.0) return "heavy";
    if (kg >= 12.0) return "watch";
    return "good";
}

Json currentJSON(const MCPSnapshot& s) {
    // updated_at is always present; the live fields appear only with a live load, and reason only
    // when there is none and the snapshot gives one.
    Json body = {{"state", stateWord(s)}, {"updated_at", OstrelJSON::formatDate(s.updatedAt)}};
    if (s.current) {
        body["neck_load_kg"] = s.current->neckLoadKg;
        body["neck_load_display"] = s.current->neckLoadDisplay;
        body["forward_tilt_deg"] = s.current->forwardTiltDeg;
        body["reference_object"] = s.current->referenceObject;
        body["confidence"] = s.current->confidence;
        if (s.baselineSource) body["baseline_source"] = *s.baselineSource;
    } else if (s.unavailableReason) {
        body["reason"] = *s.unavailableReason;
    }
    return body;
}

Json todayJSON(const MCPSnapshot& s) {
    const TodaySummaryBlock& t = s.today;
    Json body = {{"date", t.date},       {"monitored_min", t.monitoredMin}, {"healthy_pct", t.healthyPct},
                 {"avg_kg", t.avgKg},    {"heavy_min", t.heavyMin},         {"nudges", t.nudges},
                 {"unloads", t.unloads}, {"streak_days", t.streakDays}};
    // Absent peaks are left out rather than written as null.
    if (t.peakKg) body["peak_kg"] = *t.peakKg;
    if (t.peakAt) body["peak_at"] = *t.peakAt;
    return body;
}

Json fatigueJSON(const MCPSnapshot& s) {
    const FatigueBlock& f = s.fatigue;
    Json body = {{"fatigue_index", f.fatigueIndex},
                 {"headroom", f.headroom},
                 {"daily_load_ratio_pct", f.dailyLoadRatioPct},
                 {"high_threshold", f.highThreshold}};
    // As with the peaks, an absent rate or ETA is left out, not nulled.
    if (f.risingPerHour) body["rising_per_hour"] = *f.risingPerHour;
    if (f.etaToHighMin) body["eta_to_high_min"] = *f.etaToHighMin;
    return body;
}

Json settingsJSON(const MCPSnapshot& s) {
    return {{"unit", s.settings.unit},
            {"nudges_enabled", s.settings.nudgesEnabled},
            {"menu_bar_number", s.settings.menuBarNumber},
            {"monitoring", s.settings.monitoring},
            {"app_version", s.appVersion}};
}

Json frameJSON(const MCPSnapshot& s) {
    // Without a frame the state is the raw run state, not a posture word.
    if (!s.frame) return {{"state", s.runState}, {"updated_at", OstrelJSON::formatDate(s.updatedAt)}};
    // The block as the snapshot file holds it; one that cannot be written is no frame to show.
    Json body = s.frame->toJson();
    if (!OstrelJSON::serialize(body)) return notRunning();
    body["updated_at"] = OstrelJSON::formatDate(s.updatedAt);
    body["state"] = stateWord(s);
    // Unlike currentJSON, baseline_source is always present here, null when the snapshot has none.
    body["baseline_source"] = s.baselineSource ? Json(*s.baselineSource) : Json(nullptr);
    return body;
}

Json configJSON(const MCPSnapshot& s) {
    Json tunables = Json::object();
    // Tunables form one object keyed by name, each entry carrying its value, range and source.
    for (const auto& [key, entry] : s.config.tunables) {
        tunables[key] = {{"value", entry.value}, {"range", entry.range}, {"source", entry.source}};
    }
    Json pending = Json::array();
    for (const auto& request : s.config.pendingRequests) {
        pending.push_back({{"request_id", request.requestID},
                           {"key", request.key},
                           {"value", request.value ? Json(*request.value) : Json(nullptr)},
                           {"status", request.status}});
    }
    return {{"tunables", std::move(tunables)},
            {"pending_requests", std::move(pending)},
            {"algorithm_docs", "docs/20-algorithms.md"}};
}

// Exactly ten ASCII characters: four digits, "-", two digits, "-", two digits. No calendar check.
bool isDateArgument(std::string_view text) {
    // This is a format test only: digits that name no real day still pass, while a date without
    // leading zeros fails on length.
    if (text.size() != 10) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hyphen = i == 4 || i == 7;
        // Positions 4 and 7 must be hyphens; every other position must be an ASCII digit.
        if (hyphen ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

}  // namespace

namespace mcpserver {

Json resourceList() {
    Json list = Json::array();
    for (const auto& r : resources) {
        // Every entry carries the same MIME type, since every body is JSON text.
        list.push_back({{"uri", r.uri}, {"name", r.name}, {"description", r.description}, {"mimeType", mimeType}});
    }
    return list;
}

std::optional<Json> snapshotBody(std::string_view uri, const std::optional<MCPSnapshot>& snapshot) {
    using Builder = Json (*)(const MCPSnapshot&);
    // Buckets have no builder: readResource sends that prefix to bucketsResource before this table
    // is consulted.
    static constexpr std::array<std::pair<std::string_view, Builder>, 6> builders{{
        {"posture://current", currentJSON},
        {"posture://today", todayJSON},
        {"posture://fatigue", fatigueJSON},
        {"posture://settings", settingsJSON},
        {"posture://frame", frameJSON},
        {"posture://config", configJSON},
    }};
    for (const auto& [name, build] : builders) {
        if (name != uri) continue;
        // Liveness is checked only after a URI matches, so an unknown URI gives nothing, and so an
        // error upstream, even when no snapshot exists.
        const MCPSnapshot* live = alive(snapshot);
        return live ? build(*live) : notRunning();
    }
    return std::nullopt;
}

Json contentsRaw(std::string_view uri, std::string jsonText) {
    Json item = {{"uri", uri}, {"mimeType", mimeType}, {"text", std::move(jsonText)}};
    return {{"contents", Json::array({std::move(item)})}};
}

std::string contentsEncoded(std::string_view uri, std::string_view quotedJsonText) {
    // The members in the order serialize writes them: sorted by key.
    std::string result = R"({"contents":[{"mimeType":)";
    OstrelJSON::appendQuoted(result, mimeType);
    result += R"(,"text":)";
    // Inserted verbatim, so the caller must pass text that is already quoted and escaped, such as
    // the quoted form of [].
    result += quotedJsonText;
    result += R"(,"uri":)";
    OstrelJSON::appendQuoted(result, uri);
    result += "}]}";
    return result;
}

std::optional<std::string> textFrom(const Json& readResult) {
    auto contents = readResult.find("contents");
    // Anything other than an object with a non-empty contents array whose first element holds a
    // string text gives nothing.
    if (contents == readResult.end() || !contents->is_array() || contents->empty()) return std::nullopt;
    const Json& first = contents->front();
    if (!first.is_object()) return std::nullopt;
    auto text = first.find("text");
    if (text == first.end() || !text->is_string()) return std::nullopt;
    return text->get<std::string>();
}

}  // namespace mcpserver

MCPServer::RPCResult MCPServer::readResource(const std::string& uri) {
    // While the application has MCP switched off, every read fails the same way, whatever the URI.
    auto fileText = readSnapshotText(snapshotPath(), files_);
    // Code -32011 with no data; an unreadable snapshot file is not an error here and falls
    // through.
    if (fileText && isDisabledMarkerText(fileText.value())) return Error{-32011, "server_disabled", std::nullopt};

    // Bucket reads skip snapshot decoding, though the snapshot file has still been read for the
    // marker test.
    if (std::string_view(uri).starts_with(bucketsPrefix)) {
        return bucketsResource(std::string_view(uri).substr(bucketsPrefix.size()));
    }

    // The text read for the marker test is the snapshot's text as well.
    auto body = mcpserver::snapshotBody(uri, snapshotFrom(fileText));
    // Only a URI with no builder and no buckets prefix reaches this error, and the message echoes
    // the URI.
    if (!body) return Error{-32602, "unknown resource: " + uri, std::nullopt};
    auto text = OstrelJSON::serialize(*body);
    // A body that cannot be serialised is answered as the text {} rather than as an error.
    return Ok{mcpserver::contentsRaw(uri, text ? std::move(text).value() : std::string("{}"))};
}

MCPServer::RPCResult MCPServer::bucketsResource(std::string_view dateArg) {
    std::string date;
    if (dateArg == "today") {
        // today is resolved with the injected clock and calendar, so the day boundary follows that
        // calendar.
        date = DayKey::of(now_(), calendar_).text();
    } else if (isDateArgument(dateArg)) {
        date = std::string(dateArg);
    } else {
        return Error{-32602, "date must be YYYY-MM-DD or 'today'", std::nullopt};
    }

    std::string uri = std::string(bucketsPrefix) + std::string(dateArg);
    // The file is days/<date>.json under the support folder.
    auto text = quotedBucketsText(supportDir_ / "days" / (date + ".json"));
    // Only a bucket list that cannot be encoded lands here; a missing or broken day file still
    // yields the empty list.
    if (!text) return Error{-32012, "snapshot_unavailable", std::nullopt};
    return OkEncoded{mcpserver::contentsEncoded(uri, *text)};
}

std::optional<std::string> MCPServer::quotedBucketsText(const std::filesystem::path& dayFile) {
    // The quoted form of [], so a missing or undecodable day reads as an empty bucket list; this
    // answer is never cached.
    static const std::string noBuckets = R"("[]")";
    // The identity is taken before the read: should the file change in between, the next read sees
    // another identity and reads it again.
    auto identity = files_.identify(dayFile);
    // A file that cannot be identified, such as a missing one, answers empty and leaves the cache
    // as it is.
    if (!identity) return noBuckets;
    if (dayBuckets_ && dayBuckets_->file == dayFile && dayBuckets_->identity == identity.value()) {
        return dayBuckets_->quotedText;
    }
    // Cleared before reading so that a failed read or decode leaves no entry for a file that has
    // since changed.
    dayBuckets_.reset();
    auto fileText = files_.readFile(dayFile, ReadLimit::recordBytes);
    if (!fileText) return noBuckets;
    auto ledger = DayLedger::decode(fileText.value());
    if (!ledger) return noBuckets;

    Json buckets = Json::array();
    for (const auto& bucket : ledger.value().buckets) buckets.push_back(bucket.toJson());
    auto text = OstrelJSON::serialize(buckets);
    // Failing to encode is the only case that returns nothing, and the cache stays empty.
    if (!text) return std::nullopt;
    std::string quoted;
    OstrelJSON::appendQuoted(quoted, text.value());
    // Stored with the identity taken before the read; a later change gives another identity and a
    // fresh read.
    dayBuckets_ = DayBuckets{dayFile, identity.value(), quoted};
    return quoted;
}

}  // namespace ostrel
