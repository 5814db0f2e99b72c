#include "Popover/LivePopoverView.hpp"

namespace ostrel {

LivePopoverView::LivePopoverView(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    setFixedWidth(widthPx);
}

}  // namespace ostrel
