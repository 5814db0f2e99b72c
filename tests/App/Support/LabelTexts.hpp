#pragma once
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string_view>

#include "DesignSystem/StyledLabel.hpp"

namespace ostrel::test {

// The text a label shows, whether a one-line QLabel or the kit's wrapping label; empty for any other widget.
inline QString labelText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
    if (const auto* label = qobject_cast<const StyledLabel*>(&widget)) return label->text();
    return {};
}

// The texts of every label under `root`, in creation order.
inline QStringList labelTexts(const QWidget& root) {
    QStringList texts;
    for (const QWidget* widget : root.findChildren<QWidget*>())
        if (qobject_cast<const QLabel*>(widget) || qobject_cast<const StyledLabel*>(widget))
            texts << labelText(*widget);
    return texts;
}

// The first label of type `Label` under `root` that shows `text`; null when none does.
template <class Label>
const Label* labelShowing(const QWidget& root, std::string_view text) {
    const QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const Label* label : root.findChildren<Label*>())
        if (labelText(*label) == wanted) return label;
    return nullptr;
}

}  // namespace ostrel::test
