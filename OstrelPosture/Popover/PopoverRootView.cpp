#include "Popover/PopoverRootView.hpp"

namespace ostrel {

PopoverRootView::PopoverRootView(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    setFixedWidth(widthPx);
}

}  // namespace ostrel
