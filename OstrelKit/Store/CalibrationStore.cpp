#include "Store/CalibrationStore.hpp"

#include <string>
#include <utility>

namespace ostrel {

namespace {

// Decodes the stored text with `read`; nothing when there is no text or it does not decode. Content
// that does not decode stays in place for the next save to replace, so say that it is ignored.
template <typename T, typename ReadFn>
std::optional<T> decodeStored(const StoredFile& file, ReadFn read) {
    const std::optional<std::string> text = file.read();
    if (!text) return std::nullopt;
    auto decoded = OstrelJSON::decode<T>(*text, read);
    if (!decoded) {
        file.sayIgnored("not decodable");
        return std::nullopt;
    }
    return std::move(decoded).value();
}

}  // namespace

CalibrationStore::CalibrationStore(std::filesystem::path fileURL, FileSystem& files)
    : file_(std::move(fileURL), ReadLimit::smallFileBytes, files) {}

std::optional<CalibrationProfile> CalibrationStore::load() const {
    return decodeStored<CalibrationProfile>(file_, CalibrationProfile::fromJson);
}

Result<Unit, StoreError> CalibrationStore::save(const CalibrationProfile& profile) {
    return file_.replace(profile.toJson());
}

Result<Unit, StoreError> CalibrationStore::clear() {
    return file_.clear();
}

AutoPoolStore::AutoPoolStore(std::filesystem::path fileURL, FileSystem& files)
    : file_(std::move(fileURL), ReadLimit::recordBytes, files) {}

std::vector<BaselineWindow> AutoPoolStore::load() const {
    return decodeStored<std::vector<BaselineWindow>>(file_, autoPoolFromJson)
        .value_or(std::vector<BaselineWindow>{});
}

Result<Unit, StoreError> AutoPoolStore::save(const std::vector<BaselineWindow>& windows) {
    return file_.replace(autoPoolToJson(windows));
}

Result<Unit, StoreError> AutoPoolStore::clear() {
    return file_.clear();
}

}  // namespace ostrel
