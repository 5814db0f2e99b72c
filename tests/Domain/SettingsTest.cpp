/*
 * Checks the settings value types at their textual boundary. Each enumeration maps to one exact
 * raw string in both directions and through JSON. QuietHours encodes as a two-field object of
 * whole minutes. The weight unit is chosen from a locale name or from the process environment. The
 * environment tests run under a fixture that saves and restores the locale variables, because
 * setenv changes state shared by the whole test process.
 */
#include "Domain/Settings.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Json = OstrelJSON::Json;

// Every case's raw string in declaration order, and strings that must name no case.
template <typename E>
void expectRawNames(const std::vector<std::string>& raws, const std::vector<std::string>& strangers) {
    // Cases come back in declaration order, so the raws must be listed in that same order.
    const auto cases = allCases<E>();
    // Stops the test on a count mismatch, before the loop can index raws past its end.
    ASSERT_EQ(cases.size(), raws.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(raws[i]);
        EXPECT_EQ(rawValue(cases[i]), raws[i]);
        EXPECT_EQ(fromRaw<E>(raws[i]), cases[i]);
        EXPECT_EQ(readRaw<E>(Json(raws[i])), cases[i]);
    }
    for (const auto& stranger : strangers) {
        SCOPED_TRACE(stranger);
        // fromRaw reports an unknown name as empty, while readRaw throws for the same input;
        // matching is exact, so case changes, padding and the empty string all fail.
        EXPECT_EQ(fromRaw<E>(stranger), std::nullopt);
        EXPECT_THROW(readRaw<E>(Json(stranger)), OstrelJSON::DecodeError);
    }
}

TEST(SettingsValues, RawStringsAreTheCaseNamesAndNothingElse) {
    expectRawNames<WeightUnit>({"kg", "lb"}, {"kgs", "lbs", "KG", " kg", ""});
    expectRawNames<MenuNumber>({"fatigue", "liveLoad"}, {"live_load", "liveload", "Fatigue"});
    expectRawNames<IconStyle>({"color", "template"}, {"colour", "template_", "Template"});
    expectRawNames<NudgeStyle>({"gentle", "standard", "assertive"}, {"Gentle", "loud"});
    expectRawNames<RetentionPolicy>({"d30", "d90", "y1", "forever"}, {"d60", "d365", "Y1", "y2"});
    expectRawNames<ExportFormat>({"csv", "json"}, {"CSV", "xml"});
    expectRawNames<CrashReportingChoice>({"ask", "always", "never"}, {"Ask", "sometimes"});
}

TEST(SettingsValues, EnumerationsCodeAsTheirRawStringOnly) {
    // An enumeration encodes as a bare JSON string, not wrapped in an object or array.
    EXPECT_EQ(OstrelJSON::serialize(rawJson(MenuNumber::liveLoad)).value(), R"("liveLoad")");
    EXPECT_EQ(OstrelJSON::serialize(rawJson(RetentionPolicy::y1)).value(), R"("y1")");
    // Decoding accepts only a JSON string: a number, or an array holding a valid name, is refused.
    EXPECT_THROW(readRaw<WeightUnit>(Json(1)), OstrelJSON::DecodeError);
    EXPECT_THROW(readRaw<WeightUnit>(Json::array({"kg"})), OstrelJSON::DecodeError);
}

TEST(QuietHours, CodedFormHasSortedSnakeCaseMinutes) {
    // Minutes after midnight: 1320 is 22:00 and 420 is 07:00, a window that crosses midnight and
    // round-trips unchanged.
    const QuietHours overnight{22 * 60, 7 * 60};
    // Keys come out alphabetically, which puts end_minute before start_minute.
    EXPECT_EQ(OstrelJSON::serialize(overnight.toJson()).value(), R"({"end_minute":420,"start_minute":1320})");
    EXPECT_EQ(QuietHours::fromJson(overnight.toJson()), overnight);
    // A whole-valued float such as 0.0 decodes as an integer minute.
    EXPECT_EQ(QuietHours::fromJson(Json{{"start_minute", 0}, {"end_minute", 0.0}}), (QuietHours{0, 0}));
}

TEST(QuietHours, DecodingNeedsBothMinutesAsIntegers) {
    // Each case breaks one rule: a missing field, a fractional, string or null minute, a whole but
    // huge number (1e10), or an array in place of an object.
    const Json cases[] = {
        Json{{"start_minute", 1320}},
        Json{{"end_minute", 420}},
        Json{{"start_minute", 1320}, {"end_minute", 420.5}},
        Json{{"start_minute", "1320"}, {"end_minute", 420}},
        Json{{"start_minute", 1320}, {"end_minute", nullptr}},
        Json{{"start_minute", 1e10}, {"end_minute", 420}},
        Json::array({1320, 420}),
    };
    for (const auto& json : cases) {
        SCOPED_TRACE(json.dump());
        EXPECT_THROW(QuietHours::fromJson(json), OstrelJSON::DecodeError);
    }
}

TEST(WeightUnitFromLocale, OnlyTheUsMeasurementSystemGivesPounds) {
    // Pounds follow the territory part, whatever the language or the encoding and modifier
    // suffixes: es_US gives lb and en_CA gives kg. MM is the other territory that gives pounds,
    // and C, POSIX and the empty name fall back to kg.
    const std::pair<const char*, WeightUnit> cases[] = {
        {"en_US.UTF-8", WeightUnit::lb},
        {"es_US", WeightUnit::lb},
        {"en_US@custom", WeightUnit::lb},
        {"my_MM.UTF-8", WeightUnit::lb},
        {"en_GB.UTF-8", WeightUnit::kg},
        {"de_DE.UTF-8", WeightUnit::kg},
        {"en_CA", WeightUnit::kg},
        {"C", WeightUnit::kg},
        {"POSIX", WeightUnit::kg},
        {"C.UTF-8", WeightUnit::kg},
        {"", WeightUnit::kg},
    };
    for (const auto& [name, unit] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(weightUnitForLocaleName(name), unit);
    }
}

// Sets locale variables for one test and puts the previous values back.
class WeightUnitLocaleEnvironment : public testing::Test {
protected:
    // Remembers only the variables that are set now; an unset one has no entry, so it is unset
    // again after TearDown.
    void SetUp() override {
        for (const char* name : names)
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    }
    void TearDown() override {
        // Unsets all three first, so a variable the test set that was absent before is removed,
        // then puts back the saved values.
        for (const char* name : names) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // A null argument unsets the variable; values map by position onto names, so the parameter
    // order must match LC_ALL, LC_MEASUREMENT, LANG.
    static void set(const char* lcAll, const char* lcMeasurement, const char* lang) {
        const char* values[] = {lcAll, lcMeasurement, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
    }
    static constexpr const char* names[] = {"LC_ALL", "LC_MEASUREMENT", "LANG"};

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Follows the POSIX lookup order: a non-empty LC_ALL wins, then LC_MEASUREMENT, then LANG, and
// empty values count as unset. The result changes between calls, so the environment is read each
// time.
TEST_F(WeightUnitLocaleEnvironment, UnitFollowsTheLocaleThatDecidesMeasurementsAtEachRead) {
    set("de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(weightUnitFromLocale(), WeightUnit::kg);
    set(nullptr, "en_US.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(weightUnitFromLocale(), WeightUnit::lb);
    set("", "", "en_US.UTF-8");
    EXPECT_EQ(weightUnitFromLocale(), WeightUnit::lb);
    set(nullptr, nullptr, "en_GB.UTF-8");
    EXPECT_EQ(weightUnitFromLocale(), WeightUnit::kg);
    set(nullptr, nullptr, nullptr);
    EXPECT_EQ(weightUnitFromLocale(), WeightUnit::kg);
}

}  // namespace
}  // namespace ostrel
