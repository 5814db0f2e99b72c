/*
 * Hands out preview sessions over one shared feed only while the camera check passes, and keeps
 * the latest session so that stopSession() can end it.
 */
#include "Popover/PeekPreviewController.hpp"

#include <utility>

namespace ostrel {

PeekPreviewController::PeekPreviewController(PreviewFeed* feed, CameraUsable cameraUsable, QObject* parent)
    : QObject(parent), feed_(feed), cameraUsable_(std::move(cameraUsable)) {}

std::shared_ptr<PreviewSession> PeekPreviewController::makeLayer() {
    // The checks run in this order, so the predicate is called only when both the feed and the
    // predicate exist.
    if (!feed_ || !cameraUsable_ || !cameraUsable_()) return nullptr;
    session_ = std::make_shared<PreviewSession>(*feed_);
    return session_;
}

std::unique_ptr<PeekPreviewController> PeekPreviewController::makeSibling() const {
    return std::make_unique<PeekPreviewController>(feed_, cameraUsable_);
}

void PeekPreviewController::stopSession() {
    if (session_) session_->stop();
    session_.reset();
}

}  // namespace ostrel
