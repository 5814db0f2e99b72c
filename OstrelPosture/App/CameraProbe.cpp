#include "App/CameraProbe.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include "Engine/Devices/PresenceDetector.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/RawNames.hpp"
#include "Settings/LaunchSettingsFolder.hpp"

namespace ostrel {

namespace {

std::string_view cameraErrorName(CameraError error) {
    switch (error) {
        case CameraError::permissionDenied:
            return "permissionDenied";
        case CameraError::deviceNotFound:
            return "deviceNotFound";
        case CameraError::occupied:
            return "occupied";
        case CameraError::configurationFailed:
            break;
    }
    return "configurationFailed";
}

}  // namespace

std::string probeSampleText(const PresenceSample& sample) {
    return fmt::format("{} present={} conf={:.2f}", rawValue(sample.kind), sample.present, sample.confidence);
}

CameraProbeOutcome probeReport(int frames, const std::vector<PresenceSample>& samples) {
    std::string texts;
    for (const PresenceSample& sample : samples) {
        if (!texts.empty()) texts += "; ";
        texts += probeSampleText(sample);
    }
    const bool sawSomething = frames > 0 && !samples.empty();
    return {fmt::format("frames={} samples=[{}]", frames, texts), sawSomething ? 0 : CameraProbeOutcome::nothingSeen};
}

CameraProbe::CameraProbe(Parts parts, Finish finish, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), finish_(std::move(finish)) {}

CameraProbe::~CameraProbe() {
    parts_.camera.frames().setOnArrival({});
    if (running_) parts_.camera.stop();
}

void CameraProbe::run() {
    if (running_ || finished_) return;
    // Linux has no system prompt: asking shows nothing, and the answer is read again below.
    if (parts_.authorization() == CameraAuthorization::notDetermined) parts_.requestAccess();
    if (parts_.authorization() != CameraAuthorization::authorized) {
        finishWith({"permission not granted", CameraProbeOutcome::permissionNotGranted});
        return;
    }
    const auto started = parts_.camera.start(std::nullopt);
    if (!started.ok()) {
        finishWith({fmt::format("start failed {}", cameraErrorName(started.error())), CameraProbeOutcome::startFailed});
        return;
    }
    running_ = true;
    deadline_ = addSeconds(parts_.clock.now(), runS);
    // A camera that starts and sends nothing would otherwise keep the run waiting for ever.
    deadlineTimer_ = parts_.timers.makeTimer();
    deadlineTimer_->start(runS, false, [this] { end(); });
    // Frames arrive on the capture thread; they are taken here, one at a time. A call posted to this object is
    // dropped with it, and the destructor removes this observer before it stops the camera.
    parts_.camera.frames().setOnArrival([this] {
        QMetaObject::invokeMethod(
            this, [this] { takeFrames(); }, Qt::QueuedConnection);
    });
    takeFrames();
}

void CameraProbe::takeFrames() {
    while (running_) {
        std::optional<ModelInputFrame> frame = parts_.camera.frames().take();
        if (!frame) return;
        ++frames_;
        if (auto sample = parts_.presence.sample(*frame)) samples_.push_back(*sample);
        if (parts_.clock.now() > *deadline_) end();
    }
}

void CameraProbe::end() {
    if (!running_) return;
    running_ = false;
    if (deadlineTimer_) deadlineTimer_->stop();
    parts_.camera.frames().setOnArrival({});
    parts_.camera.stop();
    finishWith(probeReport(frames_, samples_));
}

void CameraProbe::finishWith(CameraProbeOutcome outcome) {
    if (finished_) return;
    finished_ = true;
    finish_(outcome);
}

void runCameraProbeAndExit() {
    // The run ends the process, so these live until then.
    auto* camera = new CameraFrameSource(
        CameraProbe::fps, [](const RunEvent&) {}, [] { return true; });
    auto* detector = new PresenceDetector();
    auto* probe = new CameraProbe({.authorization = [camera] { return camera->authorization(); },
                                   .requestAccess = [camera] { (void)camera->requestAccess(); },
                                   .camera = *camera,
                                   .presence = *detector,
                                   .timers = QtTimerFactory::shared(),
                                   .clock = SystemClock::shared()},
                                  [](const CameraProbeOutcome& outcome) {
                                      diagnose("OSTREL_CAMERA_PROBE", outcome.text);
                                      // At once: the capture thread may still be winding down, and nothing here is
                                      // worth saving. The exit skips the program's ending, so the launch's private
                                      // settings folder goes first.
                                      removeLaunchSettingsFolder();
                                      ::_exit(outcome.exitCode);
                                  });
    probe->run();
}

}  // namespace ostrel
