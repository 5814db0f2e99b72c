/*
 * Names and places copies of a file beside it. setAside moves a file that cannot be read out of
 * the way, keepCopy writes the file's current bytes, keepSecondName hard-links the file that
 * writes land in, and keepMovedCopy moves a copy back. Every one of them picks its name through
 * firstFreeCopy, which tries copyName numbers 1 to 1000 with a placing step that must fail with
 * EEXIST on a taken name. parseSetAsideName reads those names back, and latestSetAsideCopy uses it
 * to find the highest-numbered copy, which keepCopy consults so it does not write the same bytes
 * twice.
 */
#include "Foundation/SetAside.hpp"

#include <cerrno>
#include <charconv>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"

namespace ostrel {

namespace {

// Enough for any folder a person keeps; past it the file stays where it is.
constexpr int maxSetAsideCopies = 1000;

// The name of copy number `copy` of `path` with `suffix`: the suffix alone for the first, then "-2", "-3", ...
std::filesystem::path copyName(const std::filesystem::path& path, std::string_view suffix, int copy) {
    // The suffix is appended to the whole path rather than replacing its extension: "cfg.json"
    // with ".kept" and copy 3 gives "cfg.json.kept-3".
    std::filesystem::path name = path;
    name += suffix;
    if (copy > 1) name += fmt::format("-{}", copy);
    return name;
}

// Tries `place` on each copy name in turn until one is free: the first result that is not EEXIST.
template <typename Place>
Result<std::filesystem::path, FileError> firstFreeCopy(const std::filesystem::path& path, std::string_view suffix,
                                                       Place place) {
    // This starts as success only so that it holds a value; the loop runs at least once, so by the
    // final return it always holds a failure.
    FileResult placed = Unit{};
    for (int copy = 1; copy <= maxSetAsideCopies; ++copy) {
        const std::filesystem::path name = copyName(path, suffix, copy);
        placed = place(name);
        if (placed) return name;
        // Only a taken name moves on to the next number. Any other failure ends the search at
        // once, and after 1000 taken names the last EEXIST is returned.
        if (placed.error().code != EEXIST) break;
    }
    return failure(placed.error());
}

}  // namespace

std::optional<SetAsideName> parseSetAsideName(std::string_view fileName, std::string_view suffix) {
    // A name that ends in the suffix itself is copy 1: "a.json.corrupt" gives the original
    // "a.json".
    if (fileName.ends_with(suffix))
        return SetAsideName{.original = fileName.substr(0, fileName.size() - suffix.size()), .copy = 1};
    // The last dash separates the number from the name, so "a-b.json.corrupt-12" gives
    // "a-b.json.corrupt" and "12", and a dash inside the original name does no harm.
    const std::size_t dash = fileName.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view copy = fileName.substr(0, dash);
    const std::string_view digits = fileName.substr(dash + 1);
    // from_chars would also take leading zeros, which setAside never writes.
    if (!copy.ends_with(suffix) || digits.empty() || digits.front() == '0') return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number past the range of int fails inside from_chars, and trailing non-digits leave end
    // short of the string. The number 1 is refused because copy 1 carries no number.
    if (error != std::errc() || end != digits.data() + digits.size() || number < 2) return std::nullopt;
    return SetAsideName{.original = copy.substr(0, copy.size() - suffix.size()), .copy = number};
}

Result<std::filesystem::path, FileError> setAside(FileSystem& files, const std::filesystem::path& path,
                                                  std::string_view why, FolderWriters writers) {
    auto aside = firstFreeCopy(path, setAsideSuffix,
                               [&](const std::filesystem::path& name) { return files.moveNoReplace(path, name, writers); });
    if (aside)
        diagnose("OSTREL",
                 fmt::format("set aside {} as {} ({})", path.string(), aside.value().filename().string(), why));
    return aside;
}

void sayKeptCopy(const std::filesystem::path& path, const std::filesystem::path& copy, std::string_view why) {
    diagnose("OSTREL", fmt::format("kept a copy of {} as {} ({})", path.string(), copy.filename().string(), why));
}

namespace {

// Places a kept copy of `path` under the first free kept-copy name and says so.
template <typename Place>
Result<std::filesystem::path, FileError> keepBeside(const std::filesystem::path& path, std::string_view why,
                                                    Place place) {
    auto kept = firstFreeCopy(path, keptCopySuffix, place);
    if (kept) sayKeptCopy(path, kept.value(), why);
    return kept;
}

}  // namespace

Result<std::filesystem::path, FileError> keepCopy(FileSystem& files, const std::filesystem::path& path,
                                                  std::string_view bytes, std::string_view why) {
    // The same text kept again would only pile up copies: the newest copy holding these bytes already keeps them.
    if (const auto latest = latestSetAsideCopy(files, path, keptCopySuffix); latest && latest.value()) {
        const auto text = files.readFile(*latest.value(), bytes.size(), Links::refuse);
        if (text && text.value() == bytes) return *latest.value();
    }
    return keepBeside(path, why,
                      [&](const std::filesystem::path& name) { return files.createExclusive(name, bytes); });
}

Result<std::filesystem::path, FileError> keepSecondName(FileSystem& files, const std::filesystem::path& path,
                                                        const std::filesystem::path& landing,
                                                        const SecondNameSteps& steps) {
    return firstFreeCopy(path, keptCopySuffix, [&](const std::filesystem::path& name) -> FileResult {
        if (steps.beforeNaming) {
            // A failing beforeNaming becomes that name's result. EEXIST from it makes
            // firstFreeCopy try the next number; any other failure stops the search.
            if (FileResult ready = steps.beforeNaming(name); !ready) return ready;
        }
        FileResult named = files.link(landing, name);
        // notNamed runs only when beforeNaming exists and the link failed, so it follows each
        // beforeNaming whose name was not made.
        if (!named && steps.beforeNaming && steps.notNamed) steps.notNamed(name);
        return named;
    });
}

Result<bool, FileError> takeBackSecondName(FileSystem& files, const std::filesystem::path& copy,
                                           const std::filesystem::path& landing) {
    const auto named = files.identify(copy);
    if (!named) {
        if (named.error().notFound()) return false;
        return failure(named.error());
    }
    const auto live = files.identify(landing);
    // When landing is missing, cannot be identified, or is now a different file, the copy is left
    // in place and the result is false.
    if (!live || !live.value().sameFile(named.value())) return false;
    if (FileResult removed = files.remove(copy); !removed) return failure(removed.error());
    return true;
}

Result<std::filesystem::path, FileError> keepMovedCopy(FileSystem& files, const std::filesystem::path& path,
                                                       const std::filesystem::path& from, std::string_view why) {
    return keepBeside(path, why,
                      [&](const std::filesystem::path& name) { return files.moveNoReplace(from, name); });
}

Result<std::optional<std::filesystem::path>, FileError> latestSetAsideCopy(
    const FileSystem& files, const std::filesystem::path& path, std::string_view suffix,
    const std::function<bool(const std::filesystem::path&)>& counts) {
    auto names = files.list(path.parent_path());
    if (!names) {
        if (names.error().notFound()) return std::optional<std::filesystem::path>();
        return failure(names.error());
    }
    const std::string original = path.filename().string();
    std::optional<std::pair<int, std::string>> latest;
    for (const std::string& name : names.value()) {
        const auto parsed = parseSetAsideName(name, suffix);
        if (!parsed || parsed->original != original) continue;
        // counts is asked only about names that already parse as copies of this file.
        if (counts && !counts(path.parent_path() / name)) continue;
        // Copy numbers are compared as numbers, so "-10" beats "-9" even though it sorts before it
        // as text.
        if (!latest || parsed->copy > latest->first) latest.emplace(parsed->copy, name);
    }
    if (!latest) return std::optional<std::filesystem::path>();
    return std::optional(path.parent_path() / latest->second);
}

}  // namespace ostrel
