#include "Account/AccountWidgets.hpp"

#include "DesignSystem/StyledLabel.hpp"

namespace ostrel::account {

namespace {

void paintText(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

}  // namespace

QLabel* label(std::string_view text, const QFont& font, const QColor& colour, const char* name) {
    auto* shown = new QLabel(qstr(text));
    shown->setFont(font);
    paintText(shown, colour);
    shown->setTextFormat(Qt::PlainText);
    if (name) shown->setObjectName(QString::fromLatin1(name));
    return shown;
}

QLabel* wrappingLabel(std::string_view text, const QFont& font, const QColor& colour, const char* name) {
    QLabel* shown = label(text, font, colour, name);
    shown->setWordWrap(true);
    return shown;
}

QPushButton* textLink(std::string_view text, QFont font, const QColor& colour, const char* name, bool underlined) {
    auto* link = new QPushButton(qstr(text));
    font.setUnderline(underlined);
    link->setFont(font);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setObjectName(QString::fromLatin1(name));
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; }")
                            .arg(colour.name()));
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return link;
}

QFrame* hairline(const QColor& colour) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

}  // namespace ostrel::account
