#pragma once
#include <QObject>

namespace ostrel {

// Owns the camera preview of the live peek. Made without a session; the status item makes one and hands the same
// one to every popover. (Placeholder: the preview itself comes with the popover.)
class PeekPreviewController : public QObject {
    Q_OBJECT
public:
    explicit PeekPreviewController(QObject* parent = nullptr);
};

}  // namespace ostrel
