#pragma once
#include <filesystem>

#include "Analytics/Analytics.hpp"
#include "Foundation/Files.hpp"

namespace ostrel {

// The local event log: one JSON line per event appended to <directory>/events.jsonl (the support
// folder's "events"). The folder is made 0700 and the file 0600 when first needed; each line is a
// single write on an O_APPEND descriptor, so lines of concurrent writers never interleave. The log
// is never rotated, trimmed or read back. A failure (encoding, folder, open, write) loses that one
// event silently; the next event tries again from the start.
class JSONLSink final : public AnalyticsSink {
public:
    static constexpr const char* fileName = "events.jsonl";

    explicit JSONLSink(std::filesystem::path directory, FileSystem& files = FileSystem::real());

    void send(const AnalyticsEvent& event) override;
    // Nothing is buffered.
    void flush() override {}

    const std::filesystem::path& fileURL() const { return fileURL_; }

private:
    FileSystem& files_;
    std::filesystem::path fileURL_;
};

}  // namespace ostrel
