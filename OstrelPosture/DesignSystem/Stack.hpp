#pragma once
#include <QMargins>
#include <QWidget>
#include <initializer_list>
#include <optional>

namespace ostrel {

// One entry of a row or column: a widget with its cross-axis alignment, or a flexible spacer that never shrinks
// below its minimum length.
struct StackItem {
    StackItem(QWidget* w, Qt::Alignment a = {}) : widget(w), alignment(a) {}
    static StackItem spacer(double minLengthPx = 0) {
        StackItem item(nullptr);
        item.spacerMinPx = minLengthPx;
        return item;
    }

    QWidget* widget = nullptr;
    Qt::Alignment alignment{};
    std::optional<double> spacerMinPx{};
};

// Spacing between entries, padding around them, and the alignment that entries without their own take.
struct StackStyle {
    double spacingPx = 0;
    QMargins padding{};
    Qt::Alignment alignment{};
};

// A transparent widget laying its entries out left to right (row) or top to bottom (column). The entries become its
// children.
QWidget* row(std::initializer_list<StackItem> items, const StackStyle& style = {}, QWidget* parent = nullptr);
QWidget* column(std::initializer_list<StackItem> items, const StackStyle& style = {}, QWidget* parent = nullptr);

}  // namespace ostrel
