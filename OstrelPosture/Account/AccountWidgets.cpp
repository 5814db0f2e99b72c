/*
 * Builds the small widgets of the account screens in the design tokens: labels coloured through
 * their palette, wrapping StyledLabels, flat text buttons painted by TextLink, and one-pixel
 * hairlines. Each factory returns a new widget with no parent, so it belongs to whatever layout or
 * widget the caller adds it to. The object names set here are the ones the views pass in.
 */
#include "Account/AccountWidgets.hpp"

#include <QPainter>

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"

namespace ostrel::account {

namespace {

// The colour goes into all three text roles, so the text shows it whichever role the widget's
// style reads.
void paintText(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// A text alone as a button. It draws its text through the kit, on the line box of its own face: the guest link's
// arrow comes from a symbol face, whose taller box would make the button taller than its text.
class TextLink final : public QPushButton {
public:
    // TextLink paints itself, so the focus ring is attached here, rounded at the text radius.
    TextLink(const QString& text, const QColor& colour) : QPushButton(text), colour_(colour) {
        FocusRing::attachRounded(*this, FocusRing::textRadiusPx, OstColor::ring);
    }

    // The hint is the text's line box in its own font, made whole pixels; the minimum equals it,
    // so a layout never squeezes the link below its text.
    QSize sizeHint() const override { return wholePx(lineSizePx(font(), text())); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Only the text is painted, centred in the whole rect in colour_; no bevel, frame or
    // background is drawn.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(colour_);
        drawTextLine(painter, QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    QColor colour_;
};

}  // namespace

// Plain text format keeps a text that happens to contain markup from being shown as rich text; the
// object name is set only when one is given.
QLabel* label(std::string_view text, const QFont& font, const QColor& colour, const char* name) {
    auto* shown = new QLabel(qstr(text));
    shown->setFont(font);
    paintText(shown, colour);
    shown->setTextFormat(Qt::PlainText);
    if (name) shown->setObjectName(QString::fromLatin1(name));
    return shown;
}

StyledLabel* wrappingLabel(std::string_view text, const QFont& font, const QColor& colour, const char* name,
                           Qt::Alignment alignment) {
    auto* shown = new StyledLabel(qstr(text), TextStyle{.font = font, .colour = colour, .alignment = alignment});
    if (name) shown->setObjectName(QString::fromLatin1(name));
    return shown;
}

// The font is taken by value, so the underline is set on a copy and the caller's font is
// untouched; the fixed size policy holds the link to its sizeHint.
QPushButton* textLink(std::string_view text, QFont font, const QColor& colour, const char* name, bool underlined) {
    auto* link = new TextLink(qstr(text), colour);
    font.setUnderline(underlined);
    link->setFont(font);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setObjectName(QString::fromLatin1(name));
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return link;
}

// Auto-filled background in the Window role paints the whole 1 px strip; Expanding lets the layout
// stretch it across.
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
