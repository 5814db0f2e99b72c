#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "Engine/Devices/CaptureBackend.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {

// Whether the camera may be used, answered at once on the GUI thread without opening a device node there.
//
// Without the user's consent the answer is false and no device is touched. With consent, the capture nodes are
// tried on the worker executor (all refusing means denied); the GUI thread answers from the last such check and
// starts a new one, and `changed` fires when a check turns the answer around. Until the first check has come
// back a consented camera counts as authorised: refusing nodes are rare, and a denial at every launch would be
// a false alarm.
class CameraPermission final : public QObject {
    Q_OBJECT
public:
    using ConsentProvider = std::function<bool()>;

    // `consent` is read on the GUI thread only; `worker` runs the device checks.
    CameraPermission(ConsentProvider consent, Executor& worker,
                     std::shared_ptr<CaptureBackend> backend = CaptureBackend::v4l2(), QObject* parent = nullptr);

    // The current answer; also starts a fresh device check when the user has consented.
    bool authorized();

signals:
    // A device check changed the answer.
    void changed();

private:
    void refresh();
    void apply(bool devicesAllow);

    const ConsentProvider consent_;
    Executor& worker_;
    const std::shared_ptr<CaptureBackend> backend_;
    std::optional<bool> devicesAllow_;  // the last check's result; GUI thread only
    bool checking_ = false;
    bool checkAgain_ = false;
};

}  // namespace ostrel
