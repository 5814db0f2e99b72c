#include "Engine/Devices/CameraFrameSource.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "Engine/Devices/OpenCVThreads.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"

namespace ostrel {

namespace {

// How long the capture thread waits for a frame before it looks at the stop flag again.
constexpr double pollS = 0.2;

bool isRefusal(int error) {
    return error == EACCES || error == EPERM;
}

// A binary PPM: "P6\n384 288\n255\n" and the pixels.
void dumpFrame(const FrameBuffer& image) {
    const char* path = std::getenv(CameraFrameSource::frameDumpVariable);
    if (!path || !*path) return;
    std::string bytes = fmt::format("P6\n{} {}\n255\n", image.width, image.height);
    bytes.append(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size());
    // A private picture: created 0600, never over an existing file or through a link. Only one
    // frame is dumped per path; a failed write is ignored.
    (void)FileSystem::real().createExclusive(path, bytes);
}

}  // namespace

CameraFrameSource::CameraFrameSource(double fps, EventSink onEvent, ConsentProvider consent,
                                     std::shared_ptr<CaptureBackend> backend, Executor* retryExecutor)
    : fps_(fps),
      onEvent_(std::move(onEvent)),
      consent_(std::move(consent)),
      backend_(std::move(backend)),
      pacer_(fps),
      retryExecutor_(retryExecutor) {
    // Frames are scaled with OpenCV on the capture thread.
    runOpenCVOnCallingThread();
}

CameraFrameSource::~CameraFrameSource() {
    {
        std::lock_guard lock(lifeline_->mutex);  // waits for a retry in progress
        lifeline_->alive = false;
    }
    {
        std::lock_guard lock(retryMutex_);
        retrying_ = false;
        if (retryToken_ && retryExecutor_) retryExecutor_->cancel(*retryToken_);
    }
    stop();
}

Executor& CameraFrameSource::retryExecutor() {
    if (!retryExecutor_) {
        ownExecutor_ = std::make_unique<SerialExecutor>();
        retryExecutor_ = ownExecutor_.get();
    }
    return *retryExecutor_;
}

void CameraFrameSource::joinFinishedCapture() {
    if (captureThread_.joinable() && !capturing_) captureThread_.join();
}

Result<Unit, CameraError> CameraFrameSource::start(const std::optional<std::string>& cameraID) {
    std::lock_guard control(controlMutex_);
    joinFinishedCapture();
    if (captureThread_.joinable()) return Unit{};  // already running
    if (!consent_()) return failure(CameraError::permissionDenied);

    std::vector<CameraNode> nodes = backend_->captureNodes();
    const CameraNode* node = nullptr;
    for (const CameraNode& candidate : nodes) {
        if (!cameraID || candidate.uniqueID == *cameraID) {
            node = &candidate;
            break;
        }
    }
    if (!node) return failure(CameraError::deviceNotFound);

    auto opened = backend_->open(*node, fps_);
    if (!opened) {
        int error = opened.error();
        if (error == EBUSY) {
            onEvent_(RunEvent{RunEvent::CameraOccupied{std::nullopt}});
            beginOccupiedRetry(*node);
            return failure(CameraError::occupied);
        }
        if (isRefusal(error)) return failure(CameraError::permissionDenied);
        if (error == ENOENT || error == ENODEV || error == ENXIO) return failure(CameraError::deviceNotFound);
        return failure(CameraError::configurationFailed);  // the system's reason is dropped
    }
    {
        // Streaming again: whatever held the camera has let go of it.
        std::lock_guard lock(retryMutex_);
        retrying_ = false;
        if (retryToken_) retryExecutor_->cancel(*retryToken_);
        retryToken_.reset();
    }
    std::unique_ptr<CaptureStream> stream = std::move(opened).value();
    if (!pixelFormatLogged_) {
        pixelFormatLogged_ = true;
        diagnose("OSTREL_CAMERA", "pixel format " + stream->pixelFormat());
    }
    stopRequested_ = false;
    capturing_ = true;
    captureThread_ = std::thread([this, s = std::move(stream)]() mutable { captureLoop(std::move(s)); });
    return Unit{};
}

void CameraFrameSource::stop() {
    std::lock_guard control(controlMutex_);
    stopRequested_ = true;
    if (captureThread_.joinable()) captureThread_.join();
}

void CameraFrameSource::captureLoop(std::unique_ptr<CaptureStream> stream) {
    pacer_.reset();
    const std::string pixelFormat = stream->pixelFormat();
    while (!stopRequested_) {
        auto next = stream->next(pollS);
        if (!next) {
            stream.reset();  // closed before anyone hears of it, so a restart can open it again
            capturing_ = false;
            diagnose("OSTREL_CAMERA", std::string("runtime error ") + std::strerror(next.error()));
            onEvent_(RunEvent{RunEvent::CameraGone{}});
            return;
        }
        if (next.value()) deliver(*next.value(), pixelFormat);
    }
    stream.reset();
    capturing_ = false;
}

void CameraFrameSource::deliver(const RawFrame& raw, const std::string& pixelFormat) {
    // Paced before the frame is examined: a frame dropped below still counts for the rate.
    if (!pacer_.accept(raw.capturedAt)) return;
    // A frame without a whole picture (a damaged buffer) is dropped silently.
    if (raw.width <= 0 || raw.height <= 0 || raw.bytesPerRow < std::size_t(raw.width) * 3 ||
        raw.rgb.size() < raw.bytesPerRow * std::size_t(raw.height - 1) + std::size_t(raw.width) * 3) {
        return;
    }
    if (!firstFrameLogged_) {
        firstFrameLogged_ = true;
        diagnose("OSTREL_CAMERA", fmt::format("first frame {}x{} {}", raw.width, raw.height, pixelFormat));
    }
    ModelInputFrame frame{FrameConversion::toModelFrame(raw.rgb.data(), raw.width, raw.height, raw.bytesPerRow),
                          raw.capturedAt};
    dumpFrame(frame.rgb);
    {
        std::lock_guard lock(tapMutex_);
        if (tap_) tap_(frame);
    }
    frames_.push(std::move(frame));
}

void CameraFrameSource::setFrameTap(FrameTap tap) {
    std::lock_guard lock(tapMutex_);
    tap_ = std::move(tap);
}

void CameraFrameSource::beginOccupiedRetry(const CameraNode& node) {
    std::lock_guard lock(retryMutex_);
    if (retrying_) return;
    retrying_ = true;
    retryToken_ = scheduleRetry(node);
}

std::uint64_t CameraFrameSource::scheduleRetry(const CameraNode& node) {
    return retryExecutor().postAfter(occupiedRetryS, [this, lifeline = lifeline_, node] {
        std::lock_guard lock(lifeline->mutex);
        if (lifeline->alive) retryOccupied(node);
    });
}

void CameraFrameSource::retryOccupied(const CameraNode& node) {
    {
        std::lock_guard lock(retryMutex_);
        if (!retrying_) return;
        retryToken_.reset();
    }
    int error = 0;
    {
        std::lock_guard control(controlMutex_);
        auto opened = backend_->open(node, fps_);  // closed again at once when it opened
        if (!opened) error = opened.error();
    }

    bool freed = false;
    {
        std::lock_guard lock(retryMutex_);
        if (!retrying_) return;
        if (error == EBUSY) {
            retryToken_ = scheduleRetry(node);
        } else {
            // Opened, or gone or refused now (connects and disconnects reach the application through
            // its device monitor): either way the watch ends.
            retrying_ = false;
            freed = error == 0;
        }
    }
    if (freed) onEvent_(RunEvent{RunEvent::CameraFreed{}});
}

CameraAuthorization CameraFrameSource::authorization(const ConsentProvider& consent, CaptureBackend& backend) {
    if (!consent()) return CameraAuthorization::notDetermined;
    std::vector<CameraNode> nodes = backend.captureNodes();
    if (nodes.empty()) return CameraAuthorization::authorized;
    for (const CameraNode& node : nodes) {
        if (!isRefusal(backend.probe(node))) return CameraAuthorization::authorized;
    }
    return CameraAuthorization::denied;
}

CameraAuthorization CameraFrameSource::authorization() const {
    return authorization(consent_, *backend_);
}

bool CameraFrameSource::requestAccess() const {
    return authorization() == CameraAuthorization::authorized;
}

}  // namespace ostrel
