#pragma once
#include <filesystem>
#include <optional>
#include <vector>

#include "Analytics/ErrorValues.hpp"
#include "Domain/Calibration.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"
#include "Store/StoredFile.hpp"

namespace ostrel {

// The user's adopted calibration profile, kept in one file ("calibration.json" in the support
// folder). Holds nothing in memory; called synchronously from the engine's jobs and the
// application's worker.
class CalibrationStore {
public:
    static constexpr std::string_view fileName = "calibration.json";

    explicit CalibrationStore(std::filesystem::path fileURL, FileSystem& files = FileSystem::real());

    // The stored profile; nothing when the file is missing, unreadable or undecodable (such a file
    // stays where it is and is overwritten by the next save). A file that is there but ignored is
    // named once per run in an "OSTREL:" line on standard error.
    std::optional<CalibrationProfile> load() const;
    Result<Unit, StoreError> save(const CalibrationProfile& profile);
    // Removes the file; succeeds when there is none.
    Result<Unit, StoreError> clear();

    const std::filesystem::path& fileURL() const { return file_.path(); }

private:
    StoredFile file_;
};

// The pool of automatic-baseline windows, kept as one JSON array ("auto-baseline-pool.json" in the
// support folder), in the order the pipeline keeps them. Same shape as CalibrationStore.
class AutoPoolStore {
public:
    static constexpr std::string_view fileName = "auto-baseline-pool.json";

    explicit AutoPoolStore(std::filesystem::path fileURL, FileSystem& files = FileSystem::real());

    // The stored windows; empty when the file is missing, unreadable or undecodable.
    std::vector<BaselineWindow> load() const;
    // An empty pool is written as an empty JSON array.
    Result<Unit, StoreError> save(const std::vector<BaselineWindow>& windows);
    Result<Unit, StoreError> clear();

    const std::filesystem::path& fileURL() const { return file_.path(); }

private:
    StoredFile file_;
};

}  // namespace ostrel
