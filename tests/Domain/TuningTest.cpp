/*
 * Tests the tunable parameters: a fixed list of keys with raw names, closed ranges and defaults,
 * plus the patch that sets or resets one key and records where the value came from. It also covers
 * the JSON forms of both the tuning and the patch. A Tuning holds one value per key and a sources
 * map with entries only for keys that were explicitly touched. source() reports default_ for keys
 * without an entry. applyTuningPatch returns either the new Tuning or an OutOfRange error naming
 * the key and its range, and leaves every other key as it was.
 */
#include "Domain/Tuning.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Foundation/OstrelJSON.hpp"
#include "NonFinite.hpp"

namespace ostrel {
namespace {

using test::nan;
using test::inf;

// A fixed request id, so encoded patches can be compared as exact text.
const Uuid requestID = *Uuid::parse("6F1C2B3A-0D4E-4F5A-8B6C-7D8E9F0A1B2C");

// The tunables as the outside world relies on them: listing order, raw name, range and default.
struct KeyRow {
    TuningKey key;
    const char* raw;
    double lower;
    double upper;
    std::optional<double> defaultValue;
};
// One row per key, in the order allTuningKeys lists them; a missing defaultValue means the key has
// no value until one is set.
const KeyRow keyRows[] = {
    {TuningKey::personalThresholdKg, "personalThresholdKg", 8, 25, std::nullopt},
    {TuningKey::emaHalfLifeS, "emaHalfLifeS", 0.5, 5, 1.5},
    {TuningKey::fatigueFloorKg, "fatigueFloorKg", 5.4, 15, 5.4},
    {TuningKey::dailyFatigueCapacity, "dailyFatigueCapacity", 720, 5760, 1080},
    {TuningKey::recoveryPerMin, "recoveryPerMin", 0.2, 3, 0.4},
    {TuningKey::highFatigue, "highFatigue", 60, 95, 80},
    {TuningKey::heavyEnterS, "heavyEnterS", 5, 60, 20},
    {TuningKey::heavyExitDeltaKg, "heavyExitDeltaKg", 1, 4, 2.0},
    {TuningKey::heavyExitS, "heavyExitS", 5, 30, 10},
};

// Every patch carries the same request id; a null value asks for a reset to the default.
TuningPatch patch(TuningKey key, std::optional<double> value) {
    return TuningPatch{key, value, requestID};
}

// Checks that `after` differs from `before` only in `key`'s value and source entry.
void expectOnlyKeyChanged(const Tuning& before, const Tuning& after, TuningKey key) {
    // Compares the value, whether a source entry exists, and the reported source, since source()
    // alone cannot tell a missing entry from an explicit default_ one.
    for (auto other : allTuningKeys) {
        if (other == key) continue;
        SCOPED_TRACE(rawValue(other));
        EXPECT_EQ(after.value(other), before.value(other));
        EXPECT_EQ(after.sources.count(other), before.sources.count(other));
        EXPECT_EQ(after.source(other), before.source(other));
    }
}

TEST(Tuning, KeysAreListedInTheirOrderWithRangesAndDefaults) {
    ASSERT_EQ(allTuningKeys.size(), std::size(keyRows));
    const auto defaults = Tuning::defaults();
    for (std::size_t i = 0; i < allTuningKeys.size(); ++i) {
        const auto& row = keyRows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allTuningKeys[i], row.key);
        EXPECT_EQ(rawValue(row.key), row.raw);
        EXPECT_EQ(fromRaw<TuningKey>(row.raw), row.key);
        EXPECT_EQ(range(row.key), (ClosedRange{row.lower, row.upper}));
        EXPECT_EQ(defaults.value(row.key), row.defaultValue);
        EXPECT_EQ(defaults.source(row.key), TuningSource::default_);
    }
    // defaults() records no sources at all; each default_ seen above comes from the fallback in
    // source().
    EXPECT_TRUE(defaults.sources.empty());
    EXPECT_EQ(fromRaw<TuningKey>("ema_half_life_s"), std::nullopt);
    // default is a C++ keyword, so the enumerator carries a trailing underscore while its raw name
    // does not.
    EXPECT_EQ(rawValue(TuningSource::default_), "default");
    EXPECT_EQ(fromRaw<TuningSource>("default_"), std::nullopt);
}

TEST(Tuning, PatchAtEitherBoundIsAcceptedWithSourceMcp) {
    const auto start = Tuning::defaults();
    for (const auto& row : keyRows) {
        // Both bounds and the midpoint are accepted, so every range is closed at both ends.
        for (double v : {row.lower, row.upper, (row.lower + row.upper) / 2}) {
            SCOPED_TRACE(testing::Message() << row.raw << " = " << v);
            auto result = applyTuningPatch(start, patch(row.key, v));
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result.value().value(row.key), v);
            EXPECT_EQ(result.value().source(row.key), TuningSource::mcp);
            expectOnlyKeyChanged(start, result.value(), row.key);
        }
    }
}

TEST(Tuning, PatchOutsideRangeOrNotFiniteIsRefusedWithTheKeysRange) {
    Tuning start = Tuning::defaults();
    // A user-set source on one key checks that the refusal does not depend on a key's existing
    // source.
    start.sources[TuningKey::highFatigue] = TuningSource::user;
    for (const auto& row : keyRows) {
        // nextafter gives the nearest double just past each bound, the closest value the range
        // check must still refuse.
        const double below = std::nextafter(row.lower, -inf);
        const double above = std::nextafter(row.upper, inf);
        for (double v : {below, above, nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << row.raw << " = " << v);
            auto result = applyTuningPatch(start, patch(row.key, v));
            ASSERT_FALSE(result.ok());
            // NaN and the infinities get the same OutOfRange error as finite outliers, carrying
            // the key's full range.
            EXPECT_EQ(result.error(), (TuningError{TuningError::OutOfRange{row.key, {row.lower, row.upper}}}));
        }
    }
}

TEST(Tuning, NamedEdgesOfTheRanges) {
    const auto start = Tuning::defaults();
    // 0.49 is just under the 0.5 lower bound of emaHalfLifeS; 5760 is the top of
    // dailyFatigueCapacity, and 5760.5 lies past it.
    auto ema = applyTuningPatch(start, patch(TuningKey::emaHalfLifeS, 0.49));
    ASSERT_FALSE(ema.ok());
    EXPECT_EQ(ema.error(), (TuningError{TuningError::OutOfRange{TuningKey::emaHalfLifeS, {0.5, 5}}}));
    EXPECT_TRUE(applyTuningPatch(start, patch(TuningKey::dailyFatigueCapacity, 5760)).ok());
    EXPECT_FALSE(applyTuningPatch(start, patch(TuningKey::dailyFatigueCapacity, 5760.5)).ok());
}

TEST(Tuning, ResetRestoresTheDefaultAndRecordsAnExplicitDefaultSource) {
    // The reset runs both from an untouched start and from one where the floor was patched to 9.
    auto changed = applyTuningPatch(Tuning::defaults(), patch(TuningKey::fatigueFloorKg, 9)).value();
    for (const Tuning& start : {Tuning::defaults(), changed}) {
        auto reset = applyTuningPatch(start, patch(TuningKey::fatigueFloorKg, std::nullopt));
        ASSERT_TRUE(reset.ok());
        EXPECT_EQ(reset.value().fatigueFloorKg, 5.4);
        // Unlike defaults(), a reset writes an explicit default_ entry, so the sources map gains a
        // key even when starting from defaults.
        ASSERT_EQ(reset.value().sources.count(TuningKey::fatigueFloorKg), 1u);
        EXPECT_EQ(reset.value().sources.at(TuningKey::fatigueFloorKg), TuningSource::default_);
        expectOnlyKeyChanged(start, reset.value(), TuningKey::fatigueFloorKg);
    }
}

TEST(Tuning, PersonalThresholdCanBeSetAndMadeAbsentAgain) {
    auto set = applyTuningPatch(Tuning::defaults(), patch(TuningKey::personalThresholdKg, 25));
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set.value().personalThresholdKg, 25);
    EXPECT_EQ(set.value().source(TuningKey::personalThresholdKg), TuningSource::mcp);

    // Resetting a key that has no default makes its value absent again, and its source entry
    // switches from mcp to default_.
    auto cleared = applyTuningPatch(set.value(), patch(TuningKey::personalThresholdKg, std::nullopt));
    ASSERT_TRUE(cleared.ok());
    EXPECT_EQ(cleared.value().personalThresholdKg, std::nullopt);
    EXPECT_EQ(cleared.value().sources.at(TuningKey::personalThresholdKg), TuningSource::default_);
}

// ---- coded form --------------------------------------------------------------------------------

std::string encoded(const OstrelJSON::Json& json) {
    return OstrelJSON::serialize(json).value();
}

// Numbers go under snake_case names in alphabetical order, whole values such as 2.0 print as 2,
// and an absent threshold is left out. Sources become one flat array that alternates a key's raw
// name with a source's raw name.
TEST(Tuning, CodedFormWritesSnakeCaseFieldsAndSourcesAsAFlatArray) {
    Tuning tuning = Tuning::defaults();
    tuning.personalThresholdKg = 14;
    tuning.sources[TuningKey::personalThresholdKg] = TuningSource::mcp;
    tuning.sources[TuningKey::emaHalfLifeS] = TuningSource::default_;
    EXPECT_EQ(encoded(tuning.toJson()),
              R"({"daily_fatigue_capacity":1080,"ema_half_life_s":1.5,"fatigue_floor_kg":5.4,"heavy_enter_s":20,)"
              R"("heavy_exit_delta_kg":2,"heavy_exit_s":10,"high_fatigue":80,"personal_threshold_kg":14,)"
              R"("recovery_per_min":0.4,"sources":["personalThresholdKg","mcp","emaHalfLifeS","default"]})");
    // Decoding the encoded form gives back an equal Tuning, sources included.
    EXPECT_EQ(Tuning::fromJson(tuning.toJson()), tuning);

    const auto plain = Tuning::defaults().toJson();
    EXPECT_FALSE(plain.contains("personal_threshold_kg"));
    EXPECT_EQ(plain.at("sources"), OstrelJSON::Json::array());
    EXPECT_EQ(Tuning::fromJson(plain), Tuning::defaults());
}

// Each variant breaks the coded form in one place: a missing number, no sources array, an
// odd-length sources array, an unknown source name, a snake_case key where the raw key name
// belongs, or sources as an object.
TEST(Tuning, CodedFormRefusesMissingNumbersAndBrokenSources) {
    const auto good = Tuning::defaults().toJson();
    auto withoutField = good;
    withoutField.erase("heavy_exit_s");
    auto withoutSources = good;
    withoutSources.erase("sources");
    auto oddSources = good;
    oddSources["sources"] = OstrelJSON::Json::array({"emaHalfLifeS"});
    auto unknownSource = good;
    unknownSource["sources"] = OstrelJSON::Json::array({"emaHalfLifeS", "agent"});
    auto unknownKey = good;
    unknownKey["sources"] = OstrelJSON::Json::array({"ema_half_life_s", "mcp"});
    auto sourcesAsObject = good;
    sourcesAsObject["sources"] = OstrelJSON::Json::object({{"emaHalfLifeS", "mcp"}});
    for (const auto& json : {withoutField, withoutSources, oddSources, unknownSource, unknownKey, sourcesAsObject}) {
        SCOPED_TRACE(json.dump());
        EXPECT_THROW(Tuning::fromJson(json), OstrelJSON::DecodeError);
    }
}

TEST(TuningPatch, CodedFormCarriesKeyValueAndRequestId) {
    // A patch encodes its key by raw name, the request id as an upper-case hyphenated string, and
    // the value; a reset omits value entirely.
    EXPECT_EQ(encoded(patch(TuningKey::emaHalfLifeS, 2).toJson()),
              R"({"key":"emaHalfLifeS","request_id":"6F1C2B3A-0D4E-4F5A-8B6C-7D8E9F0A1B2C","value":2})");
    EXPECT_EQ(encoded(patch(TuningKey::heavyExitS, std::nullopt).toJson()),
              R"({"key":"heavyExitS","request_id":"6F1C2B3A-0D4E-4F5A-8B6C-7D8E9F0A1B2C"})");
    for (const auto& p : {patch(TuningKey::emaHalfLifeS, 2), patch(TuningKey::heavyExitS, std::nullopt)})
        EXPECT_EQ(TuningPatch::fromJson(p.toJson()), p);

    using Json = OstrelJSON::Json;
    // request_id is required while value may be absent; a snake_case key name is refused even when
    // a request id is present.
    EXPECT_THROW(TuningPatch::fromJson(Json{{"key", "emaHalfLifeS"}, {"value", 2}}), OstrelJSON::DecodeError);
    EXPECT_THROW(TuningPatch::fromJson(Json{{"key", "ema_half_life_s"}, {"request_id", requestID.toString()}}),
                 OstrelJSON::DecodeError);
}

}  // namespace
}  // namespace ostrel
