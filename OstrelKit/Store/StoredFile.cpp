#include "Store/StoredFile.hpp"

#include <cstring>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"

namespace ostrel {

StoredFile::StoredFile(std::filesystem::path path, std::size_t maxBytes, FileSystem& files)
    : path_(std::move(path)), maxBytes_(maxBytes), files_(files) {}

std::optional<std::string> StoredFile::read() const {
    std::lock_guard lock(mutex_);
    auto text = files_.readFile(path_, maxBytes_);
    if (!text) {
        // A file that is there but cannot be read is ignored, and the next save fails on it (a folder) or replaces
        // it: say so once, with what it is or the error.
        const FileError& error = text.error();
        if (!error.notFound())
            sayIgnored(refusedForWhatItIs(error) ? std::string(refusalReason(error)) : std::strerror(error.code));
        return std::nullopt;
    }
    return std::move(text).value();
}

void StoredFile::sayIgnored(std::string_view why) const {
    diagnoseOnce("ignored stored file " + path_.string(), "OSTREL", fmt::format("ignoring {}: {}", path_.string(), why));
}

Result<Unit, StoreError> StoredFile::replace(const OstrelJSON::Json& value) {
    auto text = OstrelJSON::serialize(value);
    if (!text) return failure(StoreError::writeFailed());
    std::lock_guard lock(mutex_);
    if (!files_.writeAtomically(path_, text.value())) return failure(StoreError::writeFailed());
    return Unit{};
}

Result<Unit, StoreError> StoredFile::clear() {
    std::lock_guard lock(mutex_);
    if (!files_.remove(path_)) return failure(StoreError::writeFailed());
    return Unit{};
}

}  // namespace ostrel
