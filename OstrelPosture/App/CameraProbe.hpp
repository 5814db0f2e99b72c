#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Analytics/ErrorValues.hpp"
#include "DesignSystem/Timer.hpp"
#include "Domain/Presence.hpp"
#include "Engine/CaptureDevice.hpp"
#include "Engine/Devices/CameraFrameSource.hpp"
#include "Foundation/Clock.hpp"

namespace ostrel {

// How a probe run ended: the text after "OSTREL_CAMERA_PROBE: " and the process's exit code.
struct CameraProbeOutcome {
    std::string text;
    int exitCode = 0;

    static constexpr int permissionNotGranted = 69;
    static constexpr int startFailed = 70;
    static constexpr int nothingSeen = 71;

    bool operator==(const CameraProbeOutcome&) const = default;
};

// "face present=true conf=0.87": one presence sample of the probe's report.
std::string probeSampleText(const PresenceSample& sample);
// "frames=21 samples=[face present=true conf=0.87; ...]" with exit code 0 when at least one frame and one sample
// came in, else 71.
CameraProbeOutcome probeReport(int frames, const std::vector<PresenceSample>& samples);

// The camera diagnostic: asks for camera access when it was never decided, starts the default camera and for
// 3.0 s counts its frames and the presence samples of the detector, then stops the camera and reports once. The run
// ends at the deadline also when the camera sends no frame at all. Lives on the GUI thread; frames come in from the
// capture thread and are taken on the GUI thread.
class CameraProbe final : public QObject {
    Q_OBJECT
public:
    static constexpr double runS = 3.0;
    static constexpr double fps = 7.0;

    struct Parts {
        std::function<CameraAuthorization()> authorization;
        std::function<void()> requestAccess;
        CaptureDevice& camera;
        PresenceSampling& presence;
        TimerFactory& timers;
        const Clock& clock;
    };
    using Finish = std::function<void(const CameraProbeOutcome&)>;

    CameraProbe(Parts parts, Finish finish, QObject* parent = nullptr);
    ~CameraProbe() override;

    // Once; `finish` is called exactly once, on the GUI thread (for a refused or failed start before this returns).
    void run();

private:
    void takeFrames();
    void end();
    void finishWith(CameraProbeOutcome outcome);

    Parts parts_;
    Finish finish_;
    std::unique_ptr<Timer> deadlineTimer_;
    std::optional<Instant> deadline_;
    int frames_ = 0;
    std::vector<PresenceSample> samples_;
    bool running_ = false;
    bool finished_ = false;
};

// The probe of the application's launch path: the V4L2 camera (consent counts as given) and the presence
// detector; writes the outcome's line to standard error and ends the process with its code.
void runCameraProbeAndExit();

}  // namespace ostrel
