/*
 * row and column each build a host widget with a QBoxLayout in their direction and add the items
 * in order. An item with spacerMinPx becomes an expanding spacer; otherwise its widget is added if
 * it has one, and an item with neither is skipped. Padding, spacing and the default alignment come
 * from the style.
 */
#include "DesignSystem/Stack.hpp"

#include <QBoxLayout>
#include <QSpacerItem>
#include <cmath>

#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

QWidget* stack(QBoxLayout::Direction direction, std::initializer_list<StackItem> items, const StackStyle& style,
               QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = new QBoxLayout(direction, host);
    layout->setContentsMargins(style.padding);
    // The spacing is rounded and then truncated into int range, so 7.6 gives 8.
    layout->setSpacing(clampedTrunc<int>(std::round(style.spacingPx)));
    const bool horizontal = direction == QBoxLayout::LeftToRight;
    for (const StackItem& item : items) {
        if (item.spacerMinPx) {
            // Qt adds no spacing after a spacer; its minimum takes that gap, so entries keep their spacing on
            // both sides of it.
            const int minPx = clampedTrunc<int>(std::round(*item.spacerMinPx)) + layout->spacing();
            layout->addItem(horizontal ? new QSpacerItem(minPx, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)
                                       : new QSpacerItem(0, minPx, QSizePolicy::Minimum, QSizePolicy::Expanding));
        } else if (item.widget) {
            // An item's own alignment wins when it is set; otherwise the style's applies.
            layout->addWidget(item.widget, 0, item.alignment ? item.alignment : style.alignment);
        }
    }
    return host;
}

}  // namespace

QWidget* row(std::initializer_list<StackItem> items, const StackStyle& style, QWidget* parent) {
    return stack(QBoxLayout::LeftToRight, items, style, parent);
}

QWidget* column(std::initializer_list<StackItem> items, const StackStyle& style, QWidget* parent) {
    return stack(QBoxLayout::TopToBottom, items, style, parent);
}

}  // namespace ostrel
