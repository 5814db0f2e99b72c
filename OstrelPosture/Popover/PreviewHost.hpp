#pragma once
#include <memory>

#include "DesignSystem/PreviewWidget.hpp"
#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

// The camera picture of one preview session: the kit's preview filling whatever box it is given, showing the
// session's frames while the session runs and the placeholder otherwise (no session, stopped, or no frame for a
// while). It never starts or stops the session; its owner does.
class PreviewHost : public PreviewWidget {
    Q_OBJECT
public:
    explicit PreviewHost(std::shared_ptr<PreviewSession> session, double cornerRadiusPx = 0, QWidget* parent = nullptr);
    const std::shared_ptr<PreviewSession>& session() const { return session_; }

protected:
    bool sourceRunning() const override;

private:
    std::shared_ptr<PreviewSession> session_;
};

}  // namespace ostrel
