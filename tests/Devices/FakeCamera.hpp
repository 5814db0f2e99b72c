#pragma once
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "Engine/Devices/CaptureBackend.hpp"

namespace ostrel::test {

// A scripted camera behind the capture seam. Each opened stream hands out the scripted frames, then
// fails with `endError` when one is set, else waits. Safe to read from the test thread while a
// capture thread streams.
class FakeCamera final : public CaptureBackend {
public:
    std::vector<CameraNode> nodes;
    std::map<std::string, int> probeErrors;  // by device path; missing = opens
    std::deque<int> openErrors;              // one per open, in order; 0 or missing = opens
    std::vector<RawFrame> script;
    std::optional<int> endError;
    std::function<void()> onOpen;  // runs at the start of every open, on the opening thread

    std::vector<CameraNode> captureNodes() override { return nodes; }
    int probe(const CameraNode& node) override {
        auto found = probeErrors.find(node.devicePath);
        return found == probeErrors.end() ? 0 : found->second;
    }
    Result<std::unique_ptr<CaptureStream>, int> open(const CameraNode& node, double) override {
        if (onOpen) onOpen();
        std::lock_guard lock(mutex_);
        openedPaths.push_back(node.devicePath);
        int error = 0;
        if (!openErrors.empty()) {
            error = openErrors.front();
            openErrors.pop_front();
        }
        if (error) return failure(error);
        ++openStreams_;
        return std::unique_ptr<CaptureStream>(std::make_unique<Stream>(*this));
    }

    // Waits until the streams handed out every scripted frame (and the last one went through the
    // source); false after 10 s.
    bool waitUntilDrained() {
        std::unique_lock lock(mutex_);
        return drainedCv_.wait_for(lock, std::chrono::seconds(10), [&] { return drained_; });
    }
    int openStreams() {
        std::lock_guard lock(mutex_);
        return openStreams_;
    }
    std::vector<std::filesystem::path> openedPaths;

private:
    struct Stream final : CaptureStream {
        explicit Stream(FakeCamera& camera) : camera(camera) {}
        ~Stream() override {
            std::lock_guard lock(camera.mutex_);
            --camera.openStreams_;
        }
        std::string pixelFormat() const override { return "YUYV"; }
        Result<std::optional<RawFrame>, int> next(double) override {
            if (next_ < camera.script.size()) return std::optional<RawFrame>(camera.script[next_++]);
            {
                std::lock_guard lock(camera.mutex_);
                camera.drained_ = true;
            }
            camera.drainedCv_.notify_all();
            if (camera.endError) return failure(*camera.endError);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::optional<RawFrame>{};
        }
        FakeCamera& camera;
        std::size_t next_ = 0;
    };

    std::mutex mutex_;
    std::condition_variable drainedCv_;
    bool drained_ = false;
    int openStreams_ = 0;
};

}  // namespace ostrel::test
