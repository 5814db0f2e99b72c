/*
 * Decides whether a settings file that reads empty or unreadable is really so, or is caught
 * mid-rewrite by another process. readSettledSettings loops every 20 ms. Each pass asks writersOf
 * whether the file is open for writing, takes its identity, then reads it. A read with settings
 * ends the loop. Otherwise the writer answer chooses one of three outcomes: return the read as it
 * stands, keep waiting, or fail with AccessError.
 */
#include "Settings/SettingsRewrite.hpp"

#include <thread>

#include <fmt/format.h>

#include "Foundation/QuitRequest.hpp"

namespace ostrel {

namespace fs = std::filesystem;

FileWriters writersOf(const fs::path& file, FileSystem& files) {
    const auto open = files.isOpenForWriting(file);
    if (open) return open.value() ? FileWriters::some : FileWriters::none;
    // A missing file has no writers; any other failure to ask leaves it unknown.
    return open.error().notFound() ? FileWriters::none : FileWriters::unknown;
}

bool readsNoSettings(const Result<SettingsRead, SettingsUnreadable>& read) {
    if (read) return read.value().values.isEmpty();
    // A FormatError counts as no settings, since a half-written file may fail to parse; other read
    // errors are returned as they are.
    return read.error().status == QSettings::FormatError;
}

namespace {

// How often a file being rewritten is looked at again.
constexpr std::chrono::milliseconds lookAgain{20};

}  // namespace

std::optional<FileIdentity> identityOf(const fs::path& file, FileSystem& files) {
    auto identity = files.identify(file);
    return identity ? std::optional(identity.value()) : std::nullopt;
}

Result<SettingsRead, SettingsUnreadable> readSettledSettings(const fs::path& file, FileSystem& files,
                                                             std::chrono::milliseconds patience,
                                                             std::optional<FileIdentity>* identity) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Where the system cannot tell: the file as it read no settings, and since when.
    std::optional<FileIdentity> unchanged;
    auto unchangedSince = start;
    for (;;) {
        // Asked before the read: a writer that closes the file just after it was read empty is not taken for none.
        const FileWriters writers = writersOf(file, files);
        const std::optional<FileIdentity> now = identityOf(file, files);
        // Rewritten on every pass, so it matches the read that ends up returned.
        if (identity) *identity = now;
        auto read = readSettingsFile(file, files);
        if (!readsNoSettings(read)) return read;
        const auto at = Clock::now();
        switch (writers) {
            case FileWriters::none:
                return read;
            case FileWriters::unknown:
                // Any change of identity restarts the clock. The read is accepted only after the
                // same identity has been seen for rewritePause, about 25 looks at 20 ms.
                if (!unchanged || *unchanged != now) {
                    unchanged = now;
                    unchangedSince = at;
                } else if (at - unchangedSince >= rewritePause) {
                    return read;
                }
                // Unlike the `some` case, running out of patience here returns the empty read
                // rather than failing.
                if (at - start >= patience) return read;
                break;
            case FileWriters::some:
                if (at - start >= patience)
                    return failure(
                        SettingsUnreadable{QSettings::AccessError, "another process keeps it open for writing"});
                if (at - start >= rewriteSaidAfter)
                    saySettingsFault(file, fmt::format("settings file {} is being written by another process — it is "
                                                       "read once that process closes it",
                                                       file.string()));
                break;
        }
        // Checked after the read and switch, so a read that already settled is returned even while
        // quitting.
        if (quitRequested())
            return failure(SettingsUnreadable{QSettings::AccessError, "the application is quitting"});
        std::this_thread::sleep_for(lookAgain);
    }
}

}  // namespace ostrel
