/*
 * Picks a weight unit from the locale named in the environment, and writes quiet hours to JSON and
 * reads them back, checking only that each minute fits in an int.
 */
#include "Domain/Settings.hpp"

#include <array>
#include <cstdlib>
#include <limits>
#include <string>

namespace ostrel {

namespace {

// Territories whose locales measure in the US customary system.
constexpr std::array<std::string_view, 3> usMeasurementTerritories{"US", "LR", "MM"};

// An unset variable and one set to an empty string are treated alike, so an empty LC_ALL falls
// through to LC_MEASUREMENT.
const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

// The integer is compared with int's limits before narrowing, so a value outside them fails
// decoding with the field's path instead of being truncated.
int readMinute(const OstrelJSON::ObjectReader& reader, std::string_view codingKey) {
    auto minute = reader.reqInt(codingKey);
    if (minute < std::numeric_limits<int>::min() || minute > std::numeric_limits<int>::max())
        throw OstrelJSON::DecodeError(reader.path(codingKey) + ": out of range");
    return static_cast<int>(minute);
}

}  // namespace

// Takes the text after the first underscore and cuts it at a codeset or modifier. For example,
// "en_US.UTF-8" gives "US" and lb, "de_DE" gives kg, and a name with no underscore such as "C"
// gives kg. Matching is case-sensitive.
WeightUnit weightUnitForLocaleName(std::string_view localeName) {
    // language[_territory][.codeset][@modifier]
    auto underscore = localeName.find('_');
    if (underscore == std::string_view::npos) return WeightUnit::kg;
    auto territory = localeName.substr(underscore + 1);
    territory = territory.substr(0, territory.find_first_of(".@"));
    for (auto us : usMeasurementTerritories)
        if (territory == us) return WeightUnit::lb;
    return WeightUnit::kg;
}

WeightUnit weightUnitFromLocale() {
    // The locale that decides measurements, by the usual precedence of the environment.
    const char* name = nonEmptyEnv("LC_ALL");
    if (!name) name = nonEmptyEnv("LC_MEASUREMENT");
    if (!name) name = nonEmptyEnv("LANG");
    return name ? weightUnitForLocaleName(name) : WeightUnit::kg;
}

OstrelJSON::Json QuietHours::toJson() const {
    return OstrelJSON::ObjectWriter().field("startMinute", startMinute).field("endMinute", endMinute).done();
}

QuietHours QuietHours::fromJson(const OstrelJSON::Json& json) {
    OstrelJSON::ObjectReader reader(json, "quietHours");
    // Any int-sized pair decodes, and minutes outside a day are accepted as they are.
    return QuietHours{readMinute(reader, "startMinute"), readMinute(reader, "endMinute")};
}

}  // namespace ostrel
