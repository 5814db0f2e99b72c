#include "Settings/WriterCopySweep.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "Foundation/SetAside.hpp"
#include "Settings/RetentionGate.hpp"
#include "Settings/SettingsFile.hpp"
#include "Settings/SettingsRewrite.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

// What a look at a copy under the name `at` finds: one a process has open for writing is held, and not read.
WriterCopy::Holds lookAtCopy(FileSystem& files, const WriterCopy& copy, const fs::path& at) {
    return copy.holdsAt(files, at, [&] { return writersOf(at, files) != FileWriters::none; });
}

// The file the copy was kept of, beside which it was named: its kept-copy name read back.
fs::path keptOf(const fs::path& copy) {
    const std::string fileName = copy.filename().string();
    const auto name = parseSetAsideName(fileName, keptCopySuffix);
    return name ? copy.parent_path() / std::string(name->original) : copy;
}

// Why a copy is put back under another name than its own, as its line says it.
constexpr std::string_view writtenAsItWent =
    "another process opened or wrote the copy kept for it as it was being removed, and its name was taken meanwhile";

// Puts the copy moved to `hidden` back where it was, or beside it under the first free kept-copy name; where neither
// can be done, it stays where it is, named by a line.
fs::path putBack(FileSystem& files, const WriterCopy& copy, const fs::path& hidden, const fs::path& folder) {
    if (files.moveNoReplace(hidden, copy.copy)) {
        (void)files.removeAll(folder);
        return copy.copy;
    }
    if (auto kept = keepMovedCopy(files, keptOf(copy.copy), hidden, writtenAsItWent)) {
        (void)files.removeAll(folder);
        return kept.value();
    }
    saySettingsFault(copy.settings, fmt::format("{} cannot be put back where it was: it stays as {}",
                                                copy.copy.string(), hidden.string()));
    return hidden;
}

// A copy whose last look was cut short (the program ended between moving it out of reach and its removal) lies in the
// folder it was moved into, which no live look holds any more: it is put back, and looked at again as every copy is.
// Where is it now, when it was found.
std::optional<fs::path> bringBackHidden(FileSystem& files, const WriterCopy& copy) {
    const auto names = files.list(copy.copy.parent_path());
    if (!names) return std::nullopt;
    const std::string copyName = copy.copy.filename().string();
    for (const std::string& name : names.value()) {
        if (!namedAsLeftover(name, {LeftoverForm::Kind::folder, copyName})) continue;
        const fs::path folder = copy.copy.parent_path() / name;
        const auto hold = files.holdLeftover(folder, LeftoverForm::Kind::folder);
        if (!hold) continue;
        const fs::path hidden = folder / copyName;
        const auto identity = files.identify(hidden);
        if (!identity || !copy.is(identity.value())) continue;
        return putBack(files, copy, hidden, folder);
    }
    return std::nullopt;
}

// Removes a copy that held just what its save had read, out of reach first: moved into a folder of this run's own,
// looked at there, and removed only where it still holds just that with no writer; else put back.
CopySwept removeOutOfReach(FileSystem& files, const WriterCopy& copy) {
    const CopySwept stays{.outcome = CopySwept::Outcome::stays, .at = copy.copy, .holdsMore = false};
    auto aside = files.createHeldFolder(copy.copy);
    if (!aside) return stays;
    const fs::path& folder = aside.value().path;
    const fs::path hidden = folder / copy.copy.filename();
    if (!files.moveNoReplace(copy.copy, hidden)) {
        (void)files.removeAll(folder);
        return stays;
    }
    const WriterCopy::Holds last = lookAtCopy(files, copy, hidden);
    if (last == WriterCopy::Holds::onlyWhatWasRead && files.remove(hidden)) {
        (void)files.removeAll(folder);
        return {.outcome = CopySwept::Outcome::removed, .at = {}, .holdsMore = false};
    }
    return {.outcome = CopySwept::Outcome::stays,
            .at = putBack(files, copy, hidden, folder),
            .holdsMore = last == WriterCopy::Holds::more};
}

// The line for a copy that holds what its writer wrote after the save.
std::string holdsMoreLine(const WriterCopy& copy) {
    return fmt::format("{} holds what another process wrote into the settings file {} after the program saved over "
                       "it — look at it and take what you need into the settings, then remove it, or choose a keep "
                       "period in {}",
                       copy.copy.string(), copy.settings.string(), keepPeriodPlace());
}

}  // namespace

CopySwept sweepWriterCopy(FileSystem& files, const WriterCopy& copy) {
    switch (lookAtCopy(files, copy, copy.copy)) {
        case WriterCopy::Holds::other:
            if (const auto back = bringBackHidden(files, copy)) {
                WriterCopy found = copy;
                found.copy = *back;
                return sweepWriterCopy(files, found);
            }
            return {.outcome = CopySwept::Outcome::forgotten, .at = {}, .holdsMore = false};
        case WriterCopy::Holds::held:
        case WriterCopy::Holds::unreadable:
            return {.outcome = CopySwept::Outcome::stays, .at = copy.copy, .holdsMore = false};
        case WriterCopy::Holds::more:
            return {.outcome = CopySwept::Outcome::stays, .at = copy.copy, .holdsMore = true};
        case WriterCopy::Holds::onlyWhatWasRead:
            break;
    }
    return removeOutOfReach(files, copy);
}

std::vector<WriterCopy> sweepWriterCopies(FileSystem& files, const std::vector<WriterCopy>& copies,
                                          std::optional<WriterCopies>& record) {
    std::vector<WriterCopy> staying;
    for (const WriterCopy& copy : copies) {
        const CopySwept swept = sweepWriterCopy(files, copy);
        // What the record cannot take now it takes at a later look: a copy gone by then is forgotten then.
        if (swept.outcome != CopySwept::Outcome::stays) {
            if (record) (void)record->forget(copy.copy);
            continue;
        }
        WriterCopy now = copy;
        now.copy = swept.at;
        if (now.copy != copy.copy && record) {
            (void)record->forget(copy.copy);
            (void)record->remember(now);
        }
        if (swept.holdsMore) saySettingsFault(now.settings, holdsMoreLine(now));
        staying.push_back(std::move(now));
    }
    return staying;
}

void sweepRememberedWriterCopies(FileSystem& files) {
    auto record = processWriterCopies();
    if (!record) return;
    const auto remembered = record->all();
    if (!remembered) return;
    (void)sweepWriterCopies(files, remembered.value(), record);
}

}  // namespace ostrel
