#pragma once
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <string_view>

#include "DesignSystem/StyledLabel.hpp"

// Small pieces of the sign-in window and the account panes: labels, text links and hairlines in the design tokens.
namespace ostrel::account {

QLabel* label(std::string_view text, const QFont& font, const QColor& colour, const char* name = nullptr);
// A label that wraps onto as many lines as it needs, each placed by `alignment`.
StyledLabel* wrappingLabel(std::string_view text, const QFont& font, const QColor& colour, const char* name = nullptr,
                           Qt::Alignment alignment = Qt::AlignLeft);

// A plain text button: no chrome, only the text, optionally underlined.
QPushButton* textLink(std::string_view text, QFont font, const QColor& colour, const char* name,
                      bool underlined = false);

// A strip 1 px high filled with `colour`, as wide as its layout gives it.
QFrame* hairline(const QColor& colour);

}  // namespace ostrel::account
