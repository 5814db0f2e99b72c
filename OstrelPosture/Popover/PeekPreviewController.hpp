#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "DesignSystem/PreviewFeed.hpp"

namespace ostrel {

// One live camera picture that an owner shows: a subscription to the engine's preview feed. The picture flows
// while it runs; stop() ends it at once and for good, so nothing keeps arriving after its owner has let go.
class PreviewSession {
public:
    explicit PreviewSession(PreviewFeed& feed) : feed_(&feed), subscription_(feed.subscribe()) {}
    PreviewFeed* feed() const { return feed_; }
    bool running() const { return subscription_.active(); }
    void stop() { subscription_.reset(); }

private:
    PreviewFeed* feed_;
    PreviewFeed::Subscription subscription_;
};

// Owns the live camera picture of the popover's peek, the onboarding window and the recalibration guide. There is
// one camera stream, the engine's own capture; a picture is a subscription to its frames, never a second capture.
// Owners ask makeLayer() while they hold none and, when done, call stopSession().
class PeekPreviewController : public QObject {
    Q_OBJECT
public:
    // Whether the camera may be shown now: consented and not refused, with a capture device present. Asked on the
    // GUI thread, so it answers from values kept up to date elsewhere.
    using CameraUsable = std::function<bool()>;

    // Without a feed (no camera capture in this process) every request gives nothing.
    explicit PeekPreviewController(
        PreviewFeed* feed = nullptr, CameraUsable cameraUsable = [] { return false; }, QObject* parent = nullptr);

    // A new running picture stored as `session()`, replacing (without stopping) an earlier one; nothing when the
    // camera cannot be used, and then the stored session is unchanged.
    std::shared_ptr<PreviewSession> makeLayer();
    const std::shared_ptr<PreviewSession>& session() const { return session_; }
    // The owner's stop and drop: ends the stored picture at once; nothing to do when idle.
    void stopSession();
    // Another controller over the same feed and the same rule, for a window that keeps its own picture.
    std::unique_ptr<PeekPreviewController> makeSibling() const;

private:
    PreviewFeed* feed_;
    CameraUsable cameraUsable_;
    std::shared_ptr<PreviewSession> session_;
};

}  // namespace ostrel
