/*
 * Shows a preview session's feed in the kit's preview widget without subscribing, counting as
 * running only while the session exists and runs.
 */
#include "Popover/PreviewHost.hpp"

#include <utility>

namespace ostrel {

PreviewHost::PreviewHost(std::shared_ptr<PreviewSession> session, double cornerRadiusPx, QWidget* parent)
    : PreviewWidget(session ? session->feed() : nullptr, cornerRadiusPx, parent, Subscribing::no),
      session_(std::move(session)) {}

bool PreviewHost::sourceRunning() const {
    // A null session counts as not running.
    return session_ && session_->running();
}

}  // namespace ostrel
