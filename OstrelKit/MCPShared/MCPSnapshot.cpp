/*
 * Codes the snapshot file's record types to and from Json. Each block writes itself through a
 * chained ObjectWriter, using optional for members that are left out when absent. It reads itself
 * back through an ObjectReader whose label, such as "frame" or "fatigue", names the block in the
 * path of any DecodeError. MCPSnapshot nests the blocks and calls each block's toJson and fromJson
 * in turn, so one bad required member anywhere fails the whole decode. encode and decode add text
 * serialization and a Result around this.
 */
#include "MCPShared/MCPSnapshot.hpp"

namespace ostrel {

using OstrelJSON::Json;
using OstrelJSON::ObjectReader;
using OstrelJSON::ObjectWriter;

namespace {

// The members of a required JSON array; anything else fails.
const Json& requireArray(const ObjectReader& reader, std::string_view codingKey) {
    // A missing member is left to require; the check below only catches a present value that is
    // not an array, such as an object. The returned reference points into the reader's Json, which
    // must outlive any loop over it.
    const Json& value = reader.require(codingKey);
    if (!value.is_array()) throw OstrelJSON::DecodeError(reader.path(codingKey) + ": expected an array");
    return value;
}

}  // namespace

// ---- CurrentBlock ---------------------------------------------------------------------------------

Json CurrentBlock::toJson() const {
    // The names given here are the camel-case member names; by the header's rule the shared coder
    // writes them in snake case, so neckLoadKg lands under neck_load_kg.
    return ObjectWriter()
        .field("neckLoadKg", neckLoadKg)
        .field("neckLoadDisplay", neckLoadDisplay)
        .field("forwardTiltDeg", forwardTiltDeg)
        .field("referenceObject", referenceObject)
        .field("confidence", confidence)
        .done();
}

CurrentBlock CurrentBlock::fromJson(const Json& json) {
    ObjectReader r(json, "current");
    // referenceObject is taken as any string; nothing here compares it with referenceObjectWords.
    return CurrentBlock{
        .neckLoadKg = r.reqDouble("neckLoadKg"),
        .neckLoadDisplay = r.reqString("neckLoadDisplay"),
        .forwardTiltDeg = r.reqDouble("forwardTiltDeg"),
        .referenceObject = r.reqString("referenceObject"),
        .confidence = r.reqDouble("confidence"),
    };
}

// ---- FrameBlock -----------------------------------------------------------------------------------

Json FrameBlock::toJson() const {
    // htYawDeg and htRollDeg are left out when empty, while their Valid flags are always written,
    // so a reader sees each flag even without its angle.
    return ObjectWriter()
        .field("tiltDeg", tiltDeg)
        .field("loadKg", loadKg)
        .field("htPitchDeg", htPitchDeg)
        .optional("htYawDeg", htYawDeg)
        .field("htYawValid", htYawValid)
        .optional("htRollDeg", htRollDeg)
        .field("htRollValid", htRollValid)
        .field("shoulderElev", shoulderElev)
        .field("forwardHead", forwardHead)
        .optional("lean", lean)
        .field("shoulderTilt", shoulderTilt)
        .field("presence", presence)
        .field("confidence", confidence)
        .done();
}

FrameBlock FrameBlock::fromJson(const Json& json) {
    ObjectReader r(json, "frame");
    // The optional angles are read independently of their flags, so a file with a true flag and no
    // angle still decodes.
    return FrameBlock{
        .tiltDeg = r.reqDouble("tiltDeg"),
        .loadKg = r.reqDouble("loadKg"),
        .htPitchDeg = r.reqDouble("htPitchDeg"),
        .htYawDeg = r.optDouble("htYawDeg"),
        .htYawValid = r.reqBool("htYawValid"),
        .htRollDeg = r.optDouble("htRollDeg"),
        .htRollValid = r.reqBool("htRollValid"),
        .shoulderElev = r.reqDouble("shoulderElev"),
        .forwardHead = r.reqBool("forwardHead"),
        .lean = r.optString("lean"),
        .shoulderTilt = r.reqBool("shoulderTilt"),
        .presence = r.reqBool("presence"),
        .confidence = r.reqDouble("confidence"),
    };
}

// ---- FatigueBlock ---------------------------------------------------------------------------------

Json FatigueBlock::toJson() const {
    // When unset, risingPerHour and etaToHighMin are omitted rather than written as null.
    return ObjectWriter()
        .field("fatigueIndex", fatigueIndex)
        .field("headroom", headroom)
        .field("dailyLoadRatioPct", dailyLoadRatioPct)
        .optional("risingPerHour", risingPerHour)
        .optional("etaToHighMin", etaToHighMin)
        .field("highThreshold", highThreshold)
        .done();
}

FatigueBlock FatigueBlock::fromJson(const Json& json) {
    ObjectReader r(json, "fatigue");
    return FatigueBlock{
        .fatigueIndex = r.reqInt("fatigueIndex"),
        .headroom = r.reqInt("headroom"),
        .dailyLoadRatioPct = r.reqInt("dailyLoadRatioPct"),
        .risingPerHour = r.optDouble("risingPerHour"),
        .etaToHighMin = r.optInt("etaToHighMin"),
        .highThreshold = r.reqInt("highThreshold"),
    };
}

// ---- TodaySummaryBlock ----------------------------------------------------------------------------

Json TodaySummaryBlock::toJson() const {
    // peakKg and peakAt are each written or omitted on their own; nothing here ties one to the
    // other.
    return ObjectWriter()
        .field("date", date)
        .field("monitoredMin", monitoredMin)
        .field("healthyPct", healthyPct)
        .field("avgKg", avgKg)
        .optional("peakKg", peakKg)
        .optional("peakAt", peakAt)
        .field("heavyMin", heavyMin)
        .field("nudges", nudges)
        .field("unloads", unloads)
        .field("streakDays", streakDays)
        .done();
}

TodaySummaryBlock TodaySummaryBlock::fromJson(const Json& json) {
    ObjectReader r(json, "today");
    return TodaySummaryBlock{
        .date = r.reqString("date"),
        .monitoredMin = r.reqInt("monitoredMin"),
        .healthyPct = r.reqInt("healthyPct"),
        .avgKg = r.reqDouble("avgKg"),
        .peakKg = r.optDouble("peakKg"),
        .peakAt = r.optString("peakAt"),
        .heavyMin = r.reqInt("heavyMin"),
        .nudges = r.reqInt("nudges"),
        .unloads = r.reqInt("unloads"),
        .streakDays = r.reqInt("streakDays"),
    };
}

// ---- SettingsBlock --------------------------------------------------------------------------------

Json SettingsBlock::toJson() const {
    return ObjectWriter()
        .field("unit", unit)
        .field("nudgesEnabled", nudgesEnabled)
        .field("menuBarNumber", menuBarNumber)
        .field("monitoring", monitoring)
        .done();
}

SettingsBlock SettingsBlock::fromJson(const Json& json) {
    ObjectReader r(json, "settings");
    // unit and menuBarNumber are read as plain strings, not compared with the words listed in the
    // header.
    return SettingsBlock{
        .unit = r.reqString("unit"),
        .nudgesEnabled = r.reqBool("nudgesEnabled"),
        .menuBarNumber = r.reqString("menuBarNumber"),
        .monitoring = r.reqBool("monitoring"),
    };
}

// ---- TunableEntry ---------------------------------------------------------------------------------

Json TunableEntry::toJson() const {
    // range is written as a JSON array of its numbers in order, for example [0.5, 3].
    return ObjectWriter().field("value", value).field("range", range).field("source", source).done();
}

TunableEntry TunableEntry::fromJson(const Json& json) {
    ObjectReader r(json, "tunable");
    // range starts empty and is filled from the array below, after value and source have been
    // read.
    TunableEntry entry{.value = r.reqDouble("value"), .range = {}, .source = r.reqString("source")};
    // Each bound must be a number and is checked one by one under the path "range"; the bounds are
    // kept in file order, and their count is taken as it comes.
    for (const Json& bound : requireArray(r, "range")) entry.range.push_back(OstrelJSON::readDouble(bound, "range"));
    return entry;
}

// ---- PendingTuningRequest -------------------------------------------------------------------------

Json PendingTuningRequest::toJson() const {
    // The member name requestId appears in the file as request_id.
    return ObjectWriter()
        .field("requestId", requestID)
        .field("key", key)
        .optional("value", value)
        .field("status", status)
        .done();
}

PendingTuningRequest PendingTuningRequest::fromJson(const Json& json) {
    ObjectReader r(json, "pending_request");
    return PendingTuningRequest{
        .requestID = r.reqString("requestId"),
        .key = r.reqString("key"),
        .value = r.optDouble("value"),
        .status = r.reqString("status"),
    };
}

// ---- TuningConfigBlock ----------------------------------------------------------------------------

Json TuningConfigBlock::toJson() const {
    Json entries = Json::object();
    // Tunable keys go straight into a plain Json object rather than through ObjectWriter's field
    // names, so they are written exactly as stored; the std::map keeps them sorted.
    for (const auto& [key, entry] : tunables) entries[key] = entry.toJson();
    Json pending = Json::array();
    // Pending requests keep their vector order in the array.
    for (const auto& request : pendingRequests) pending.push_back(request.toJson());
    return ObjectWriter().field("tunables", std::move(entries)).field("pendingRequests", std::move(pending)).done();
}

TuningConfigBlock TuningConfigBlock::fromJson(const Json& json) {
    ObjectReader r(json, "config");
    TuningConfigBlock config;
    const Json& entries = r.require("tunables");
    // Any tunables value that is not an object fails here; each member is then decoded as a
    // TunableEntry under its own key.
    if (!entries.is_object()) throw OstrelJSON::DecodeError(r.path("tunables") + ": expected an object");
    for (const auto& [key, entry] : entries.items()) config.tunables.emplace(key, TunableEntry::fromJson(entry));
    // Every element must decode or the whole config fails; an empty array gives no requests.
    for (const Json& request : requireArray(r, "pendingRequests")) {
        config.pendingRequests.push_back(PendingTuningRequest::fromJson(request));
    }
    return config;
}

// ---- MCPSnapshot ----------------------------------------------------------------------------------

Json MCPSnapshot::toJson() const {
    // A named writer is needed because current and frame join the object only when present,
    // between the fixed fields and the required blocks.
    ObjectWriter w;
    // updatedAt is an Instant; it is written through date and read back by reqDate.
    w.field("schemaVersion", schemaVersion)
        .date("updatedAt", updatedAt)
        .field("appVersion", appVersion)
        .field("runState", runState)
        .optional("unavailableReason", unavailableReason)
        .optional("baselineSource", baselineSource);
    if (current) w.field("current", current->toJson());
    if (frame) w.field("frame", frame->toJson());
    return w.field("fatigue", fatigue.toJson())
        .field("today", today.toJson())
        .field("settings", settings.toJson())
        .field("config", config.toJson())
        .done();
}

MCPSnapshot MCPSnapshot::fromJson(const Json& json) {
    ObjectReader r(json, "snapshot");
    // The initializer runs left to right, so decode errors surface in this member order, and the
    // four required blocks are decoded here at once.
    MCPSnapshot s{
        .schemaVersion = r.reqInt("schemaVersion"),
        .updatedAt = r.reqDate("updatedAt"),
        .appVersion = r.reqString("appVersion"),
        .runState = r.reqString("runState"),
        .unavailableReason = r.optString("unavailableReason"),
        .baselineSource = r.optString("baselineSource"),
        .current = std::nullopt,
        .frame = std::nullopt,
        .fatigue = FatigueBlock::fromJson(r.require("fatigue")),
        .today = TodaySummaryBlock::fromJson(r.require("today")),
        .settings = SettingsBlock::fromJson(r.require("settings")),
        .config = TuningConfigBlock::fromJson(r.require("config")),
    };
    // current and frame are looked up after the required members and decoded each on its own, so
    // either one can be present without the other.
    if (const Json* current = r.find("current")) s.current = CurrentBlock::fromJson(*current);
    if (const Json* frame = r.find("frame")) s.frame = FrameBlock::fromJson(*frame);
    return s;
}

Result<std::string, OstrelJSON::EncodeError> MCPSnapshot::encode() const {
    return OstrelJSON::serialize(toJson());
}

Result<MCPSnapshot, OstrelJSON::DecodeError> MCPSnapshot::decode(std::string_view text) {
    return OstrelJSON::decode<MCPSnapshot>(text, [](const Json& json) { return fromJson(json); });
}

}  // namespace ostrel
