#include "Settings/WriterCopySweep.hpp"

#include <algorithm>
#include <cerrno>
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
Result<WriterCopy::Holds, FileError> lookAtCopy(FileSystem& files, const WriterCopy& copy, const fs::path& at) {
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

// Puts the copy moved to `hidden` back where it was, or beside it under the first free kept-copy name, and gives that
// name. Where neither can be done, it stays where it is, named by a line, and nothing is given: the record keeps it
// under its own name, where it counts as being, and a later look brings it back. The folder it was in goes once empty,
// never with what else is in it.
std::optional<fs::path> putBack(FileSystem& files, const WriterCopy& copy, const fs::path& hidden,
                                const fs::path& folder) {
    if (files.moveNoReplace(hidden, copy.copy)) {
        (void)files.removeEmptyFolder(folder);
        return copy.copy;
    }
    if (auto kept = keepMovedCopy(files, keptOf(copy.copy), hidden, writtenAsItWent)) {
        (void)files.removeEmptyFolder(folder);
        return kept.value();
    }
    saySettingsFault(copy.settings, fmt::format("{} cannot be put back where it was: it stays as {}",
                                                copy.copy.string(), hidden.string()));
    return std::nullopt;
}

// What the folders a look moves the copy into (WriterCopy::privateFolders) hold once no live look holds them.
struct PrivateFolders {
    // The one that holds the copy (a look cut short between its move and its removal), held while it is brought back.
    std::optional<HeldTemporary> holdingCopy;
    // A live look holds one with the copy in it: the copy is that look's, and counts as where it was.
    bool copyUnderLiveLook = false;
};
// Looks into each folder a look moved the copy into: one left empty by a look cut short (after the copy's removal, or
// before its move) goes, once no live look holds it; one that holds anything else stays as it is.
PrivateFolders clearPrivateFolders(FileSystem& files, const WriterCopy& copy) {
    PrivateFolders found;
    for (const fs::path& folder : copy.privateFolders(files)) {
        const auto holdsCopy = [&] {
            const auto hidden = copy.holdsAt(files, folder / copy.copy.filename());
            return !hidden ||
                   (hidden.value() != WriterCopy::Holds::other && hidden.value() != WriterCopy::Holds::notOurs);
        };
        auto hold = files.holdLeftover(folder, LeftoverForm::Kind::folder);
        if (!hold) {
            found.copyUnderLiveLook = found.copyUnderLiveLook || (hold.error().code == EWOULDBLOCK && holdsCopy());
            continue;
        }
        if (files.removeEmptyFolder(folder)) continue;
        if (!found.holdingCopy && holdsCopy())
            found.holdingCopy.emplace(HeldTemporary{.path = folder, .hold = std::move(hold).value()});
    }
    return found;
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
        (void)files.removeEmptyFolder(folder);
        return stays;
    }
    const auto last = lookAtCopy(files, copy, hidden);
    if (last && last.value() == WriterCopy::Holds::onlyWhatWasRead && files.remove(hidden)) {
        (void)files.removeEmptyFolder(folder);
        return {.outcome = CopySwept::Outcome::removed, .at = {}, .holdsMore = false};
    }
    return {.outcome = CopySwept::Outcome::stays,
            .at = putBack(files, copy, hidden, folder).value_or(copy.copy),
            .holdsMore = last && last.value() == WriterCopy::Holds::more};
}

// The line for a copy that holds what its writer wrote after the save.
std::string holdsMoreLine(const WriterCopy& copy) {
    return fmt::format("{} holds what another process wrote into the settings file {} after the program saved over "
                       "it — look at it and take what you need into the settings, then remove it, or choose a keep "
                       "period in {}",
                       copy.copy.string(), copy.settings.string(), keepPeriodPlace());
}

// The line for an entry of the record that names no copy the program keeps.
std::string notOursLine(const WriterCopy& copy) {
    return fmt::format(
        "{} is remembered as a copy of the settings file {} kept for another process's writes, but it "
        "is no copy the program keeps — it is forgotten and left as it is",
        copy.copy.string(), copy.settings.string());
}

}  // namespace

CopySwept sweepWriterCopy(FileSystem& files, const WriterCopy& copy) {
    const CopySwept stays{.outcome = CopySwept::Outcome::stays, .at = copy.copy, .holdsMore = false};
    const CopySwept notOurs{.outcome = CopySwept::Outcome::notOurs, .at = {}, .holdsMore = false};
    // Where the settings path leads nowhere now, nothing tells whether the entry is the program's: it stays.
    const auto standing = copy.standing(files);
    if (!standing || standing.value() == WriterCopy::Standing::theSettingsFile) return stays;
    if (standing.value() == WriterCopy::Standing::notOurs) return notOurs;
    PrivateFolders folders = clearPrivateFolders(files, copy);
    const auto holds = lookAtCopy(files, copy, copy.copy);
    if (!holds) return stays;
    switch (holds.value()) {
        case WriterCopy::Holds::notOurs:
            return notOurs;
        case WriterCopy::Holds::other:
            if (folders.holdingCopy) {
                const fs::path folder = folders.holdingCopy->path;
                const auto back = putBack(files, copy, folder / copy.copy.filename(), folder);
                if (!back) return stays;
                folders = {};
                WriterCopy found = copy;
                found.copy = *back;
                return sweepWriterCopy(files, found);
            }
            // Out of sight is not gone: a copy on a volume that is away is still there.
            if (folders.copyUnderLiveLook || !copy.seenGone(files)) return stays;
            return {.outcome = CopySwept::Outcome::forgotten, .at = {}, .holdsMore = false};
        case WriterCopy::Holds::held:
            return stays;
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
            if (swept.outcome == CopySwept::Outcome::notOurs) saySettingsFault(copy.settings, notOursLine(copy));
            continue;
        }
        WriterCopy now = copy;
        now.copy = swept.at;
        // Remembered under its new name before its old one is forgotten: no moment forgets it.
        if (now.copy != copy.copy && record && record->remember(now)) (void)record->forget(copy.copy);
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
