#include "App/KeepPeriodRecord.hpp"

#include <fmt/format.h>

#include "Domain/DayLedger.hpp"
#include "Foundation/RawNames.hpp"
#include "Settings/RetentionGate.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"

namespace ostrel {

namespace {

using OstrelJSON::Json;

// The keep period's text where the default applies.
constexpr std::string_view byDefaultText = "default";

// The keep period as its pill in Settings names it ("30 d", "Keep all").
std::string_view pillLabel(RetentionPolicy policy) {
    for (const auto& [value, label] : SettingsLines::retentionLabels())
        if (value == policy) return label;
    return rawValue(policy);
}

}  // namespace

Json KeepPeriodFound::toJson() const {
    OstrelJSON::ObjectWriter writer;
    if (stored) return writer.field("keepPeriod", rawJson(*stored)).done();
    writer.field("keepPeriod", std::string(byDefaultText));
    if (settingsMadeOn) writer.field("settingsMadeOn", DayKey::from(*settingsMadeOn).toJson());
    return writer.done();
}

KeepPeriodFound KeepPeriodFound::fromJson(const Json& json) {
    const OstrelJSON::ObjectReader reader(json, "keep_period_record");
    if (reader.reqString("keepPeriod") != byDefaultText)
        return chosen(readRaw<RetentionPolicy>(reader.require("keepPeriod"), reader.path("keepPeriod")));
    const CivilDate madeOn = DayKey::fromJson(reader.require("settingsMadeOn")).civil();
    if (!isValidDate(madeOn.year, madeOn.month, madeOn.day))
        throw OstrelJSON::DecodeError(reader.path("settingsMadeOn") + ": not a real date");
    return byDefault(madeOn);
}

std::string describe(const KeepPeriodFound& found) {
    if (found.stored) return fmt::format("{} ({})", rawValue(*found.stored), pillLabel(*found.stored));
    return fmt::format("none stored (the default, {}, for the days since {})", pillLabel(defaultRetention),
                       found.settingsMadeOn ? DayKey::from(*found.settingsMadeOn).text() : "the settings were made");
}

KeepPeriodRecord::KeepPeriodRecord(const std::filesystem::path& support, FileSystem& files)
    : file_(support / fileName), files_(files) {}

std::optional<KeepPeriodFound> KeepPeriodRecord::last() const {
    const auto text = files_.readFile(file_, ReadLimit::smallFileBytes);
    if (!text) return std::nullopt;
    auto decoded = OstrelJSON::decode<KeepPeriodFound>(text.value(), &KeepPeriodFound::fromJson);
    if (!decoded) return std::nullopt;
    return decoded.value();
}

FileResult KeepPeriodRecord::keep(const KeepPeriodFound& found) {
    // A keep period always encodes.
    const std::string text = OstrelJSON::serialize(found.toJson()).value();
    if (auto made = files_.createDirectories(file_.parent_path()); !made) return made;
    return files_.writeAtomically(file_, text);
}

}  // namespace ostrel
