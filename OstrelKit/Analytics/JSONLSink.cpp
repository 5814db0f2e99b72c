#include "Analytics/JSONLSink.hpp"

#include <utility>

namespace ostrel {

JSONLSink::JSONLSink(std::filesystem::path directory, FileSystem& files)
    : files_(files), fileURL_(std::move(directory) / fileName) {}

void JSONLSink::send(const AnalyticsEvent& event) {
    auto line = event.encode();
    if (!line) return;
    // appendLine creates the missing folders and the file, and adds the line feed.
    (void)files_.appendLine(fileURL_, line.value());
}

}  // namespace ostrel
