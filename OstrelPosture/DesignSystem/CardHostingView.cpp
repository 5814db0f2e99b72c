/*
 * Wraps one root view in a zero-spacing column whose margins come from safeAreaInsets, so the root
 * fills the whole area.
 */
#include "DesignSystem/CardHostingView.hpp"

#include <QVBoxLayout>

namespace ostrel {

CardHostingView::CardHostingView(QWidget* rootView, QWidget* parent) : QWidget(parent), rootView_(rootView) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(safeAreaInsets());
    layout->setSpacing(0);
    layout->addWidget(rootView_);
}

}  // namespace ostrel
