#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "Engine/Devices/CaptureBackend.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {

class CameraConsent;

// The camera page's request. There is no system prompt: pressing the button is the user's consent, which is
// stored at once (and seen by the engine from its next question on). Then the capture nodes are probed on the
// worker, never on the GUI thread: access is refused when every node refuses with EACCES or EPERM, and granted
// otherwise, also without any camera. `done` runs on the GUI thread while `context` exists.
void requestCameraAccess(CameraConsent& consent, Executor& worker, std::shared_ptr<CaptureBackend> backend,
                         QObject* context, std::function<void(bool granted)> done);

}  // namespace ostrel
