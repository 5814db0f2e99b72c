#pragma once
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <string_view>

// Small pieces the sign-in window and the account panes share: labels, text links, hairlines and badges in the
// design tokens.
namespace ostrel::account {

QLabel* label(std::string_view text, const QFont& font, const QColor& colour, const char* name = nullptr);
// A label that wraps onto as many lines as it needs.
QLabel* wrappingLabel(std::string_view text, const QFont& font, const QColor& colour, const char* name = nullptr);

// A plain text button: no chrome, only the text, optionally underlined.
QPushButton* textLink(std::string_view text, QFont font, const QColor& colour, const char* name,
                      bool underlined = false);

// A strip 1 px high filled with `colour`, as wide as its layout gives it.
QFrame* hairline(const QColor& colour);

// Upper-case mono text on an inset capsule, such as the provider badge.
QLabel* capsuleBadge(std::string_view text, const char* name);

// Draws the widget at the given opacity (1: as is).
void setOpacity(QWidget* widget, double opacity);

}  // namespace ostrel::account
