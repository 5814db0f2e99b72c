#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "Foundation/Files.hpp"

namespace ostrel {

// What a file that can never be read is renamed to: its own name with ".corrupt" appended, or ".corrupt-2",
// ".corrupt-3", ... when that name is taken, so a later bad file never replaces an earlier copy.
inline constexpr std::string_view setAsideSuffix = ".corrupt";
// What a copy of a file kept as it was is named (keepCopy), numbered the same way: a save that would drop lines of the
// file keeps the user's text under it first.
inline constexpr std::string_view keptCopySuffix = ".kept";

// A name setAside gives: the original file's name and the suffix (copy 1) or, for every copy after the first,
// the suffix, "-" and the copy number in decimal (2, 3, ... without leading zeros).
struct SetAsideName {
    std::string_view original;
    int copy = 1;
    bool operator==(const SetAsideName&) const = default;
};
// What `fileName` is as a set-aside name, or nothing when it is none: the one reading of such names, so that
// whatever counts, finds or removes set-aside copies takes exactly the names setAside makes. "-1", "-02", "-",
// "-x" and numbers past the range of int make no copy number.
// Copies kept as they were are read the same way with `suffix` keptCopySuffix.
std::optional<SetAsideName> parseSetAsideName(std::string_view fileName, std::string_view suffix = setAsideSuffix);

// Moves `path` beside itself under the first free set-aside name (by the no-replace move, so a file system
// that refuses the kernel's no-replace flag still gets its copy, and where it refuses hard links too, one
// whose folder has `writers` thisProcessOnly) and writes one "OSTREL:" line naming both files and `why`.
// Returns the new path, or the last failure (the file then stays where it was).
Result<std::filesystem::path, FileError> setAside(FileSystem& files, const std::filesystem::path& path,
                                                  std::string_view why,
                                                  FolderWriters writers = FolderWriters::many);

// Writes `bytes`, the text of `path` as it is now, into a new file beside it under the first free kept-copy name
// (".kept", ".kept-2", ...; created exclusively, so no file is ever replaced) and writes one "OSTREL:" line naming
// both files and `why`. Returns the copy, or the failure (nothing is left behind). Where the newest kept copy holds
// these very bytes, it is that copy, and nothing is made or said.
Result<std::filesystem::path, FileError> keepCopy(FileSystem& files, const std::filesystem::path& path,
                                                  std::string_view bytes, std::string_view why);

// Gives the file at `landing` (where writes through `path` land) a second name beside `path` under the first free
// kept-copy name. The copy is that very file, not its text as it is now: a process that has it open keeps writing into
// it after `path` names another file. `steps`, when given, run around each name tried: `beforeNaming` before it is
// made, for what must stand before the name does (so that no ending of the process leaves a name nothing knows), its
// failure the result but for EEXIST, which passes the name over as taken; `notNamed` after a name it went before was
// not made. Nothing is said: the caller names the copy once it stands (sayKeptCopy), for the step it was made for may
// still fail and take it back. Returns the copy, or the failure (nothing is left behind; a file system without hard
// links refuses it).
struct SecondNameSteps {
    std::function<FileResult(const std::filesystem::path& copy)> beforeNaming;
    std::function<void(const std::filesystem::path& copy)> notNamed;
};
Result<std::filesystem::path, FileError> keepSecondName(FileSystem& files, const std::filesystem::path& path,
                                                        const std::filesystem::path& landing,
                                                        const SecondNameSteps& steps = {});

// The one "OSTREL:" line for a kept copy `copy` of `path`, kept for `why`, as keepCopy says it.
void sayKeptCopy(const std::filesystem::path& path, const std::filesystem::path& copy, std::string_view why);

// Removes `copy`, a second name keepSecondName gave the file at `landing`, only while both names still lead to the one
// file: once `landing` names another file (its replacement went through) the copy is the only name of the old one, and
// a name that leads elsewhere by now is someone else's. Whether it was removed, or the failure.
Result<bool, FileError> takeBackSecondName(FileSystem& files, const std::filesystem::path& copy,
                                           const std::filesystem::path& landing);

// Moves `from` (a kept copy of `path` that was moved out of its place a while) back beside `path` under the first free
// kept-copy name, never over anything (moveNoReplace), and writes one line as keepCopy does. Returns the copy, or the
// last failure (`from` then stays where it was).
Result<std::filesystem::path, FileError> keepMovedCopy(FileSystem& files, const std::filesystem::path& path,
                                                       const std::filesystem::path& from, std::string_view why);

// The latest set-aside copy of `path` lying beside it (the highest copy number), or nothing when there is none
// (a missing folder holds none); with `suffix` keptCopySuffix, the latest kept copy. A folder that is there but
// cannot be listed may hold one: that is the error.
// Copies `counts` turns down are passed over, so an older copy that counts is not hidden behind a newer one.
Result<std::optional<std::filesystem::path>, FileError> latestSetAsideCopy(
    const FileSystem& files, const std::filesystem::path& path, std::string_view suffix = setAsideSuffix,
    const std::function<bool(const std::filesystem::path&)>& counts = {});

}  // namespace ostrel
