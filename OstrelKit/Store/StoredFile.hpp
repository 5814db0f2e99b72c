#pragma once
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Analytics/ErrorValues.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

// One JSON value kept in one file of the support folder, replaced in one step by the kit's writer
// (FileSystem::writeAtomically), so a reader never sees a partly written file and nothing else beside
// it is touched. The file and any folder made for it are private to the user (0600 and 0700 from creation).
//
// Every operation holds this file's own mutex while it touches the file, so the callers (the
// engine's jobs and the application's worker) never overlap on it.
class StoredFile {
public:
    // Files larger than `maxBytes` (a ReadLimit) are not read.
    StoredFile(std::filesystem::path path, std::size_t maxBytes, FileSystem& files);

    // The file's content; nothing when it is missing or cannot be read (no regular file, too large, no access).
    // A file that is there but cannot be read is named once, as sayIgnored does.
    std::optional<std::string> read() const;
    // Says on standard error, once per file and run, that the file is ignored and why ("ignoring
    // <path>: <why>"); for content read() returned that the caller cannot use.
    void sayIgnored(std::string_view why) const;
    // Writes `value` with the shared coder; every failure (a number the coder refuses, a folder or
    // the temporary file that cannot be made, a replace that fails) is writeFailed, and the previous
    // file, if any, stays as it was.
    Result<Unit, StoreError> replace(const OstrelJSON::Json& value);
    // Removes the file; no file is no error; a removal that fails is writeFailed.
    Result<Unit, StoreError> clear();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::size_t maxBytes_;
    FileSystem& files_;
    mutable std::mutex mutex_;
};

}  // namespace ostrel
