#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

PeekPreviewController::PeekPreviewController(QObject* parent) : QObject(parent) {}

}  // namespace ostrel
