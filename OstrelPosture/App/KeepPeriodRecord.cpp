#include "App/KeepPeriodRecord.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "Domain/DayLedger.hpp"
#include "Foundation/RawNames.hpp"
#include "Settings/RetentionGate.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"

namespace ostrel {

namespace {

using OstrelJSON::Json;
using std::chrono::milliseconds;

// The keep period's text where the default applies.
constexpr std::string_view byDefaultText = "default";

// Moments are kept as whole milliseconds since 1970, as exact as the settings keep when they were made.
std::int64_t millisecondsOf(Instant at) {
    // duration_cast truncates, so any part of a millisecond is dropped.
    return std::chrono::duration_cast<milliseconds>(at.time_since_epoch()).count();
}

std::optional<Instant> readMilliseconds(const OstrelJSON::ObjectReader& reader, std::string_view key) {
    const auto count = reader.optInt(key);
    if (!count) return std::nullopt;
    // A count too large for Instant is a decode error rather than nothing, so an absent key and an
    // unholdable value are told apart.
    const auto at = instantIfHeld(std::chrono::sys_time<milliseconds>(milliseconds(*count)));
    if (!at) throw OstrelJSON::DecodeError(reader.path(key) + ": not a moment this program can hold");
    return at;
}

CivilDate readDate(const OstrelJSON::ObjectReader& reader, std::string_view key) {
    // Reads the date as a DayKey, then rejects impossible ones, such as the 30th of month 2.
    const CivilDate date = DayKey::fromJson(reader.require(key)).civil();
    if (!isValidDate(date.year, date.month, date.day))
        throw OstrelJSON::DecodeError(reader.path(key) + ": not a real date");
    return date;
}

}  // namespace

Json KeepPeriodHeld::toJson() const {
    OstrelJSON::ObjectWriter writer;
    writer.field("chosenInProgram", chosenInProgram);
    if (since) writer.field("sinceMs", millisecondsOf(*since));
    if (latestClock) writer.field("latestClockMs", millisecondsOf(*latestClock));
    // A stored period returns here, so settingsMadeAt and floor are never written beside it.
    if (found.stored) return writer.field("keepPeriod", rawJson(*found.stored)).done();
    writer.field("keepPeriod", std::string(byDefaultText));
    if (found.settingsMadeAt) writer.field("settingsMadeAtMs", millisecondsOf(*found.settingsMadeAt));
    if (floor) writer.field("floor", DayKey::from(*floor).toJson());
    return writer.done();
}

KeepPeriodHeld KeepPeriodHeld::fromJson(const Json& json) {
    const OstrelJSON::ObjectReader reader(json, "keep_period_record");
    KeepPeriodHeld held;
    // The older form has neither: it counts as found now, and as not chosen.
    held.since = readMilliseconds(reader, "sinceMs");
    held.chosenInProgram = reader.optBool("chosenInProgram").value_or(false);
    held.latestClock = readMilliseconds(reader, "latestClockMs");
    // Any keepPeriod text other than the default marker is read as a stored policy through
    // readRaw.
    if (reader.reqString("keepPeriod") != byDefaultText) {
        held.found = KeepPeriodFound::chosen(readRaw<RetentionPolicy>(reader.require("keepPeriod"), reader.path("keepPeriod")));
        return held;
    }
    // No sinceMs marks the older form. It keeps only a floor read from "settingsMadeOn", and found
    // stays with neither a stored period nor a settings moment.
    if (!held.since) {
        held.floor = readDate(reader, "settingsMadeOn");
        return held;
    }
    // In the newer default form, the settings moment is required.
    const auto madeAt = readMilliseconds(reader, "settingsMadeAtMs");
    if (!madeAt) throw OstrelJSON::DecodeError(reader.path("settingsMadeAtMs") + ": missing");
    held.found = KeepPeriodFound::byDefault(*madeAt);
    held.floor = readDate(reader, "floor");
    return held;
}

std::optional<Instant> KeepPeriodHeld::latestClockRead() const {
    // For example, a latest clock of 1 000 ms and a since of 1 200 ms give 1 200 ms.
    if (latestClock && since) return std::max(*latestClock, *since);
    return latestClock ? latestClock : since;
}

Instant heldFrom(const std::optional<KeepPeriodHeld>& last, Instant now) {
    const auto latest = last ? last->latestClockRead() : std::nullopt;
    // If the record shows a later clock than `now`, as after a clock is set back, the record's
    // moment is used, so no held time is gained.
    return latest ? std::max(*latest, now) : now;
}

std::string describe(const KeepPeriodFound& found, const std::optional<CivilDate>& floor) {
    if (found.stored) return std::string(SettingsLines::retentionInWords(*found.stored));
    return fmt::format("none stored (the default, {}, for the days since {})",
                       SettingsLines::retentionInWords(defaultRetention),
                       floor ? DayKey::from(*floor).text() : "the settings were made");
}

KeepPeriodRecord::KeepPeriodRecord(const std::filesystem::path& support, FileSystem& files)
    : file_(support / fileName), files_(files) {}

std::optional<KeepPeriodHeld> KeepPeriodRecord::last() const {
    // Reads at most ReadLimit::smallFileBytes; a failed read is treated like an absent record.
    const auto text = files_.readFile(file_, ReadLimit::smallFileBytes);
    if (!text) return std::nullopt;
    auto decoded = OstrelJSON::decode<KeepPeriodHeld>(text.value(), &KeepPeriodHeld::fromJson);
    if (!decoded) return std::nullopt;
    return decoded.value();
}

FileResult KeepPeriodRecord::keep(const KeepPeriodHeld& held) {
    // A keep period always encodes.
    const std::string text = OstrelJSON::serialize(held.toJson()).value();
    // If the folder cannot be made, its failure is returned and nothing is written.
    if (auto made = files_.createDirectories(file_.parent_path()); !made) return made;
    return files_.writeAtomically(file_, text);
}

}  // namespace ostrel
