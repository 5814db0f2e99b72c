#include "Nudge/L2BannerView.hpp"

namespace ostrel {

L2BannerView::L2BannerView(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {}

QString L2BannerView::bodyTextForNotification() const {
    return {};
}

}  // namespace ostrel
