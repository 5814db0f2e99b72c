#pragma once
#include <chrono>
#include <filesystem>
#include <optional>

#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"
#include "Settings/SettingsFile.hpp"

namespace ostrel {

// A settings file rewritten in place by another process (an editor's save, `generator > OstrelPosture.ini`) is
// truncated, then written through the same descriptor: until its writer is done it reads empty, or as part of the text.
// Neither is what the user keeps, so neither is taken for no settings nor saved over.

// Whether another process has the file open for writing, as far as the system tells.
enum class FileWriters {
    none,     // nobody has it open for writing (or there is no file)
    some,     // a process has it open for writing: a rewrite may be under way
    unknown,  // the system cannot tell (no lease: another user's file, a file system without leases)
};
FileWriters writersOf(const std::filesystem::path& file, FileSystem& files);

// Where the system cannot tell, a file that reads empty (or without a setting) is taken as it stands only once it has
// stayed so, unchanged, for this long: an editor's rewrite takes less.
inline constexpr std::chrono::milliseconds rewritePause{500};
// A wait for another process's rewrite is said once it has lasted this long.
inline constexpr std::chrono::milliseconds rewriteSaidAfter{1000};
// A process that has the file open for writing but has left it unchanged this long, since this process first saw it
// so, has paused or keeps the file open without writing (a shell's `exec 3<>`, an editor that keeps its file open): a
// store no longer waits for it, and keeps the file it has open beside, where its later writes land.
inline constexpr std::chrono::milliseconds idleWriterAfter{2000};

// The identity of the file, or nothing where it cannot be taken (no file).
std::optional<FileIdentity> identityOf(const std::filesystem::path& file, FileSystem& files);

// Whether a read of a settings file found no settings: no key, or nothing Qt can read from a file that is not empty.
bool readsNoSettings(const Result<SettingsRead, SettingsUnreadable>& read);

// readSettingsFile for the reads that decide what the file holds before anything is held of it (the launch's look,
// a process's first opening): a file that reads no settings while another process has it open for writing is read
// again once its writer has closed it, waiting on the caller's thread no longer than `patience` and saying so once
// after rewriteSaidAfter; where the system cannot tell, once it has read the same for rewritePause. A writer still at
// work after `patience` makes the file one that cannot be read for now (AccessError, with the reason). A quit asked for
// meanwhile (quitRequested) ends the wait at once, the file then one that cannot be read for now: nothing is taken from
// it or saved over it. `identity`, when given, is the file's identity taken just before the read that is returned.
Result<SettingsRead, SettingsUnreadable> readSettledSettings(const std::filesystem::path& file, FileSystem& files,
                                                             std::chrono::milliseconds patience,
                                                             std::optional<FileIdentity>* identity = nullptr);

// How long a read before anything is held waits for another process's rewrite at most: the launch waits on its
// window's thread, before any window; a quit asked for meanwhile ends the wait.
inline constexpr std::chrono::milliseconds settleAtOpening{10000};

}  // namespace ostrel
