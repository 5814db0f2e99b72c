/*
 * Writes a day's record and all its parts as JSON objects and reads them back; DayLedger::encode
 * and decode carry the whole record to and from text inside Result values. Each fromJson reads a
 * key under the name its toJson writes. Nested values go through their own type's methods, and
 * enumerations travel as their RawNames text. Integers are read as 64-bit values and narrowed by a
 * local helper that throws outside the range of int. DayKey can also take a day from an instant
 * through a Calendar and format it as text.
 */
#include "Domain/DayLedger.hpp"

#include <limits>
#include <utility>

#include <fmt/format.h>

namespace ostrel {

using OstrelJSON::DecodeError;
using OstrelJSON::Json;
using OstrelJSON::ObjectReader;
using OstrelJSON::ObjectWriter;

namespace {

// The file's integers are Ints of the record; a whole number outside that range is not one.
int reqInt32(const ObjectReader& reader, std::string_view codingKey) {
    // reqInt yields a 64-bit value. A stored 3000000000 is above the int maximum of 2147483647, so
    // it throws here instead of being narrowed.
    std::int64_t value = reader.reqInt(codingKey);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw DecodeError(reader.path(codingKey) + ": integer out of range");
    // After the range check, the cast keeps the value unchanged.
    return static_cast<int>(value);
}

}  // namespace

// MARK: DayKey

DayKey DayKey::of(Instant at, const Calendar& calendar) {
    // Only the date part of the calendar's local time is kept; the time of day is dropped.
    return from(calendar.local(at).date);
}

std::string DayKey::text() const {
    // Example: {2025, 3, 7} gives "2025-03-07". The widths are minimums, so year 12345 prints five
    // digits and a negative month keeps its minus sign.
    return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
}

Json DayKey::toJson() const {
    return ObjectWriter().field("year", year).field("month", month).field("day", day).done();
}

DayKey DayKey::fromJson(const Json& json) {
    ObjectReader reader(json, "day_key");
    // The braced values follow DayKey's field order: year, month, day.
    return {reqInt32(reader, "year"), reqInt32(reader, "month"), reqInt32(reader, "day")};
}

// MARK: PeakRecord

Json PeakRecord::toJson() const {
    return ObjectWriter().field("kg", kg).date("at", at).done();
}

PeakRecord PeakRecord::fromJson(const Json& json) {
    ObjectReader reader(json, "peak");
    return {reader.reqDouble("kg"), reader.reqDate("at")};
}

// MARK: FatigueState

FatigueState FatigueState::zero(DayKey day) {
    FatigueState state;
    state.day = day;
    return state;
}

Json FatigueState::toJson() const {
    ObjectWriter writer;
    writer.field("fatigue", fatigue).field("fatigueRawKgMin", fatigueRawKgMin).field("dailyLoadRatio", dailyLoadRatio);
    // The peak is written only when present; in fromJson, find restores its absence.
    if (peak) writer.field("peak", peak->toJson());
    // restStreakStart goes through optionalDate here and is read back by optDate in fromJson.
    writer.optionalDate("restStreakStart", restStreakStart).field("day", day.toJson());
    return writer.done();
}

FatigueState FatigueState::fromJson(const Json& json) {
    ObjectReader reader(json, "fatigue");
    FatigueState state;
    state.fatigue = reader.reqDouble("fatigue");
    state.fatigueRawKgMin = reader.reqDouble("fatigueRawKgMin");
    state.dailyLoadRatio = reader.reqDouble("dailyLoadRatio");
    if (const Json* peak = reader.find("peak")) state.peak = PeakRecord::fromJson(*peak);
    state.restStreakStart = reader.optDate("restStreakStart");
    state.day = DayKey::fromJson(reader.require("day"));
    return state;
}

// MARK: Bucket5m

Json Bucket5m::toJson() const {
    // avgKg and maxKg go through optional and come back through optDouble, so a bucket without
    // known frames round-trips with both empty. The dominant state is written as its RawNames
    // text.
    return ObjectWriter()
        .field("startMinuteOfDay", startMinuteOfDay)
        .optional("avgKg", avgKg)
        .optional("maxKg", maxKg)
        .field("dominantState", rawJson(dominantState))
        .field("samples", samples)
        .done();
}

Bucket5m Bucket5m::fromJson(const Json& json) {
    ObjectReader reader(json, "bucket");
    Bucket5m bucket;
    bucket.startMinuteOfDay = reqInt32(reader, "startMinuteOfDay");
    bucket.avgKg = reader.optDouble("avgKg");
    bucket.maxKg = reader.optDouble("maxKg");
    // The path of the key is passed along so that readRaw can place a bad state name.
    bucket.dominantState = readRaw<BucketState>(reader.require("dominantState"), reader.path("dominantState"));
    bucket.samples = reqInt32(reader, "samples");
    return bucket;
}

// MARK: PatternMinutes

Json PatternMinutes::toJson() const {
    return ObjectWriter()
        .field("forwardHead", forwardHead)
        .field("leanLeft", leanLeft)
        .field("leanRight", leanRight)
        .field("shoulderTilt", shoulderTilt)
        .done();
}

PatternMinutes PatternMinutes::fromJson(const Json& json) {
    ObjectReader reader(json, "pattern_minutes");
    // The braced values follow the field order: forwardHead, leanLeft, leanRight, shoulderTilt.
    return {reqInt32(reader, "forwardHead"), reqInt32(reader, "leanLeft"), reqInt32(reader, "leanRight"),
            reqInt32(reader, "shoulderTilt")};
}

// MARK: DayLedger

DayLedger DayLedger::fresh(std::string deviceID, DayKey date, FatigueState fatigue) {
    DayLedger ledger;
    // Only deviceID and fatigue are moved in. Every other field keeps its default, including
    // currentSchemaVersion and rev 0.
    ledger.deviceID = std::move(deviceID);
    ledger.date = date;
    ledger.fatigue = std::move(fatigue);
    return ledger;
}

// The device identifier's coding key is "deviceId": written as "device_id", and read back from it.
Json DayLedger::toJson() const {
    // This local array shadows the member of the same name, hence this->buckets in the loop.
    Json buckets = Json::array();
    for (const Bucket5m& bucket : this->buckets) buckets.push_back(bucket.toJson());
    return ObjectWriter()
        .field("schemaVersion", schemaVersion)
        .field("rev", rev)
        .field("date", date.toJson())
        .field("fatigue", fatigue.toJson())
        .field("buckets", std::move(buckets))
        .field("deviceId", deviceID)
        .field("healthySeconds", healthySeconds)
        .field("heavySeconds", heavySeconds)
        .field("monitoredSeconds", monitoredSeconds)
        .field("longestHealthySeconds", longestHealthySeconds)
        .field("nudgesShown", nudgesShown)
        .field("unloads", unloads)
        .field("patternMinutes", patternMinutes.toJson())
        .done();
}

DayLedger DayLedger::fromJson(const Json& json) {
    ObjectReader reader(json, "day_ledger");
    DayLedger ledger;
    ledger.schemaVersion = reqInt32(reader, "schemaVersion");
    ledger.rev = reqInt32(reader, "rev");
    ledger.date = DayKey::fromJson(reader.require("date"));
    ledger.fatigue = FatigueState::fromJson(reader.require("fatigue"));
    const Json& buckets = reader.require("buckets");
    // A missing key already threw in require. Here a present non-array is rejected before
    // iterating.
    if (!buckets.is_array()) throw DecodeError(reader.path("buckets") + ": not an array");
    // Buckets are appended in file order. One malformed bucket throws, so the whole ledger fails
    // to decode.
    for (const Json& bucket : buckets) ledger.buckets.push_back(Bucket5m::fromJson(bucket));
    ledger.deviceID = reader.reqString("deviceId");
    ledger.healthySeconds = reqInt32(reader, "healthySeconds");
    ledger.heavySeconds = reqInt32(reader, "heavySeconds");
    ledger.monitoredSeconds = reqInt32(reader, "monitoredSeconds");
    ledger.longestHealthySeconds = reqInt32(reader, "longestHealthySeconds");
    ledger.nudgesShown = reqInt32(reader, "nudgesShown");
    ledger.unloads = reqInt32(reader, "unloads");
    ledger.patternMinutes = PatternMinutes::fromJson(reader.require("patternMinutes"));
    return ledger;
}

Result<std::string, OstrelJSON::EncodeError> DayLedger::encode() const {
    // The failure case comes from OstrelJSON::serialize of the object built by toJson.
    return OstrelJSON::serialize(toJson());
}

Result<DayLedger, DecodeError> DayLedger::decode(std::string_view text) {
    // Parsing the text is left to OstrelJSON::decode, which passes the parsed value to fromJson
    // through this lambda.
    return OstrelJSON::decode<DayLedger>(text, [](const Json& json) { return DayLedger::fromJson(json); });
}

}  // namespace ostrel
