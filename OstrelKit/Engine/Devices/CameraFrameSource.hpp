#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Domain/RunConditions.hpp"
#include "Engine/CaptureDevice.hpp"
#include "Engine/Devices/CaptureBackend.hpp"
#include "Engine/Devices/FrameConversion.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {

// Whether the camera may be used. Linux has no system prompt: "not determined" until the user
// consents in the application, "denied" when every capture node refuses to be opened.
enum class CameraAuthorization { notDetermined, restricted, denied, authorized };

// The engine's real frame source: one V4L2 camera streamed on a capture thread of its own. Frames
// are paced by their capture times to the target rate, cropped to 4:3 and scaled to 384 x 288 RGB,
// and put into frames(), which keeps the two newest waiting frames. The device is open only while
// capturing, so other applications can use the camera whenever the engine does not.
//
// Events sent through `onEvent` (from the capture thread or the retry executor's thread):
// cameraOccupied(nil) when another application streams (then every 2 s the camera is tried again),
// cameraFreed when such a retry succeeds, cameraGone when the stream fails while running.
class CameraFrameSource final : public CaptureDevice {
public:
    using EventSink = std::function<void(const RunEvent&)>;
    // Whether the user has consented to camera use (the application's "ostrel.cameraConsent").
    using ConsentProvider = std::function<bool()>;
    // Receives every frame the source delivers, on the capture thread (a live preview).
    using FrameTap = std::function<void(const ModelInputFrame&)>;

    static constexpr double occupiedRetryS = 2;
    // The diagnostic switch that writes one frame as a binary PPM to the path it names.
    static constexpr const char* frameDumpVariable = "OSTREL_FRAME_DUMP";

    // `retryExecutor` runs the retries while the camera is occupied; without one the source keeps
    // an executor thread of its own. Nothing touches the camera yet.
    CameraFrameSource(double fps, EventSink onEvent, ConsentProvider consent,
                      std::shared_ptr<CaptureBackend> backend = CaptureBackend::v4l2(),
                      Executor* retryExecutor = nullptr);
    ~CameraFrameSource() override;
    CameraFrameSource(const CameraFrameSource&) = delete;
    CameraFrameSource& operator=(const CameraFrameSource&) = delete;

    Result<Unit, CameraError> start(const std::optional<std::string>& cameraID) override;
    void stop() override;
    FrameQueue& frames() override { return frames_; }

    // notDetermined without consent; denied when every capture node refuses with EACCES or EPERM;
    // else authorized (also when no camera is connected). Never prompts.
    CameraAuthorization authorization() const;
    static CameraAuthorization authorization(const ConsentProvider& consent, CaptureBackend& backend);
    // Shows nothing (there is no system prompt): whether authorization() is authorized.
    bool requestAccess() const;

    void setFrameTap(FrameTap tap);
    // Whether a capture thread runs (it ends by itself when the stream fails).
    bool isCapturing() const { return capturing_; }

private:
    void captureLoop(std::unique_ptr<CaptureStream> stream);
    void deliver(const RawFrame& raw, const std::string& pixelFormat);
    void beginOccupiedRetry(const CameraNode& node);
    std::uint64_t scheduleRetry(const CameraNode& node);
    void retryOccupied(const CameraNode& node);
    void joinFinishedCapture();
    Executor& retryExecutor();

    const double fps_;
    const EventSink onEvent_;
    const ConsentProvider consent_;
    const std::shared_ptr<CaptureBackend> backend_;
    FrameQueue frames_ = FrameQueue::keepingNewest(FrameQueue::cameraDepth);

    std::mutex controlMutex_;  // start, stop and the occupied retry's attempt to open
    std::thread captureThread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> capturing_{false};
    bool pixelFormatLogged_ = false;

    // Touched only on the capture thread.
    FramePacer pacer_;
    bool firstFrameLogged_ = false;

    std::mutex tapMutex_;
    FrameTap tap_;

    // Shared with the queued retries, so that one never runs on a destroyed source (the retry
    // executor may be someone else's and outlive it), and destruction waits for one in progress.
    struct RetryLifeline {
        std::mutex mutex;
        bool alive = true;
    };
    const std::shared_ptr<RetryLifeline> lifeline_ = std::make_shared<RetryLifeline>();
    std::mutex retryMutex_;
    bool retrying_ = false;
    std::optional<std::uint64_t> retryToken_;
    Executor* retryExecutor_;
    std::unique_ptr<SerialExecutor> ownExecutor_;  // last: destroyed first, running its queued jobs
};

}  // namespace ostrel
