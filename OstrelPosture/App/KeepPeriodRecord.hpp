#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "Domain/Settings.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/OstrelJSON.hpp"

namespace ostrel {

// The keep period as the settings settled on it: found by a launch's settled read of the settings file, or chosen by
// the user in Settings.
struct KeepPeriodFound {
    // The keep period the settings store; nothing where they store none and the default applies.
    std::optional<RetentionPolicy> stored;
    // Where the default applies: the local date the settings were made on. The default keeps the days before it.
    std::optional<CivilDate> settingsMadeOn;

    static KeepPeriodFound chosen(RetentionPolicy policy) { return {.stored = policy, .settingsMadeOn = std::nullopt}; }
    static KeepPeriodFound byDefault(CivilDate madeOn) { return {.stored = std::nullopt, .settingsMadeOn = madeOn}; }

    // {"keep_period":"d30"}, or {"keep_period":"default","settings_made_on":{"day":18,"month":2,"year":2026}}.
    OstrelJSON::Json toJson() const;
    // Throws DecodeError for any other form, an unknown keep period or a date that is not a real one.
    static KeepPeriodFound fromJson(const OstrelJSON::Json& json);

    bool operator==(const KeepPeriodFound&) const = default;
};

// How a line names it, with the label of its pill in Settings: "d30 (30 d)", or "none stored (the default, 90 d, for
// the days since 2026-02-18)".
std::string describe(const KeepPeriodFound& found);

// The program's own record of the keep period last found or chosen, in its data folder: the start-up deletes old days
// only by a keep period that has held since then, so that what one launch took from a file another program was still
// writing, or from a hand edit, deletes nothing until a later launch finds the same.
class KeepPeriodRecord {
public:
    static constexpr const char* fileName = "keep-period.json";

    explicit KeepPeriodRecord(const std::filesystem::path& support, FileSystem& files = FileSystem::real());

    // The keep period last kept; nothing where none was kept, or the record cannot be read or decoded (then no
    // earlier one is known).
    std::optional<KeepPeriodFound> last() const;
    // Keeps `found` for the next launch, replacing the record whole through the kit's writer.
    FileResult keep(const KeepPeriodFound& found);

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    FileSystem& files_;
};

}  // namespace ostrel
