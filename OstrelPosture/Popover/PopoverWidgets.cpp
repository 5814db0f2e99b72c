/*
 * Supplies the popover's shared widgets: plain labels, centred text whose wrapped lines are
 * balanced, an icon beside balanced text, a tinted symbol, a chromeless button and a thin progress
 * bar. Balancing rests on balancedLineWidthPx, a binary search over the label's line count;
 * BalancedText and IconTextRow call it both in heightForWidth and when placing their label on
 * resize, so the height they report matches the width they lay the text out at. Setters that
 * change what is drawn skip equal values and otherwise schedule a repaint.
 */
#include "Popover/PopoverWidgets.hpp"

#include <QBoxLayout>
#include <QChildEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

StyledLabel* popoverLabel(std::string_view text, const QFont& font, const QColor& colour, bool wraps,
                          Qt::Alignment alignment, QWidget* parent) {
    return new StyledLabel(qstr(text),
                           TextStyle{.font = font, .colour = colour, .alignment = alignment, .wraps = wraps}, parent);
}

BalancedText::BalancedText(std::string_view text, const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent), label_(popoverLabel(text, font, colour, true, Qt::AlignHCenter, this)) {
    label_->setObjectName(QStringLiteral("balancedLabel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    // The flag makes layouts call heightForWidth, whose answer depends on the balanced width
    // rather than the full one.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int balancedLineWidthPx(const StyledLabel& label, int widthPx) {
    // Zero or negative widths are returned unchanged, and text on a single line keeps the full
    // width, since there is nothing to balance.
    if (widthPx <= 0) return widthPx;
    const int lines = label.lineCount(widthPx);
    if (lines < 2) return widthPx;
    int low = 1;
    int high = widthPx;
    // Binary search for the smallest width with no more lines than at widthPx; it assumes lines
    // never increase as width grows. high always gives at most `lines`. Example: 3 lines at 200,
    // still 3 at 150, 4 at 149 gives 150.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (label.lineCount(middle) <= lines)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

int BalancedText::balancedWidthPx(int widthPx) const {
    return balancedLineWidthPx(*label_, widthPx);
}

QSize BalancedText::sizeHint() const {
    return label_->sizeHint();
}

QSize BalancedText::minimumSizeHint() const {
    return label_->minimumSizeHint();
}

int BalancedText::heightForWidth(int widthPx) const {
    return label_->heightForWidth(balancedWidthPx(widthPx));
}

void BalancedText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int lineWidth = balancedWidthPx(width());
    // The label takes the balanced width, centred horizontally, and the full height.
    label_->setGeometry((width() - lineWidth) / 2, 0, lineWidth, height());
}

IconTextRow::IconTextRow(QWidget* icon, StyledLabel* text, int spacingPx, QWidget* parent)
    : QWidget(parent), icon_(icon), text_(text), spacingPx_(spacingPx) {
    // The row owns both widgets and places them by hand in place() rather than through a layout.
    icon_->setParent(this);
    text_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Icons are fixed-size widgets and often give no size hint of their own.
QSize IconTextRow::iconSize() const {
    return icon_->sizeHint().expandedTo(icon_->minimumSize());
}

int IconTextRow::textWidthPx(int widthPx) const {
    // Text width is what the row leaves after icon and spacing, capped at the text's natural
    // width, then balanced. Example: a 300 px row, 16 px icon, 6 px spacing leaves 278; text 200
    // px wide is balanced within 200.
    const int room = widthPx - iconSize().width() - spacingPx_;
    return balancedLineWidthPx(*text_, std::min(room, text_->sizeHint().width()));
}

QSize IconTextRow::sizeHint() const {
    const QSize icon = iconSize();
    const QSize text = text_->sizeHint();
    return {icon.width() + spacingPx_ + text.width(), std::max(icon.height(), text.height())};
}

QSize IconTextRow::minimumSizeHint() const {
    const QSize icon = iconSize();
    const QSize text = text_->minimumSizeHint();
    return {icon.width() + spacingPx_ + text.width(), std::max(icon.height(), text.height())};
}

int IconTextRow::heightForWidth(int widthPx) const {
    // The row is as tall as the taller of the icon and the text at its width.
    return std::max(iconSize().height(), text_->heightForWidth(textWidthPx(widthPx)));
}

void IconTextRow::setText(const QString& text) {
    text_->setText(text);
    // New text may take a different number of lines, so the row re-measures and re-places at once.
    updateGeometry();
    place();
}

void IconTextRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void IconTextRow::place() {
    const QSize icon = iconSize();
    const int textWidth = textWidthPx(width());
    const int textHeight = text_->heightForWidth(textWidth);
    // Centres the icon-plus-text pair horizontally; each part is then centred vertically on the
    // row.
    const int left = (width() - icon.width() - spacingPx_ - textWidth) / 2;
    icon_->setGeometry(left, (height() - icon.height()) / 2, icon.width(), icon.height());
    text_->setGeometry(left + icon.width() + spacingPx_, (height() - textHeight) / 2, textWidth, textHeight);
}

BalancedText* popoverFootnote(std::string_view text, QWidget* parent) {
    auto* footnote = new BalancedText(text, OstFont::mono(10.5, QFont::Normal), OstColor::textSubtle, parent);
    footnote->setObjectName(QStringLiteral("footnote"));
    return footnote;
}

SymbolView::SymbolView(std::string_view name, double fontSizePx, QFont::Weight weight, const QColor& tint,
                       QWidget* parent)
    : QWidget(parent), name_(name), fontSizePx_(fontSizePx), weight_(weight), tint_(tint) {
    // The symbol's side is rounded up and clamped into an int, and the widget is a fixed square of
    // it.
    const int side = clampedTrunc<int>(std::ceil(symbolSidePx(fontSizePx)));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::setTint(const QColor& tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pixmap is rendered at the device pixel ratio and centred using its device-independent
    // size.
    const QPixmap symbol = symbolForFont(name_, fontSizePx_, weight_, tint_, devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), symbol);
}

void passMouseThrough(QWidget& root) {
    root.setAttribute(Qt::WA_TransparentForMouseEvents);
    // findChildren searches recursively, so every descendant present now is marked.
    for (QWidget* child : root.findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

PlainButton::PlainButton(const QString& accessibleName, QBoxLayout* content, QWidget* parent)
    : QAbstractButton(parent) {
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setLayout(content);
}

void PlainButton::childEvent(QChildEvent* event) {
    // Widgets of the label never take the press from the button.
    if (event->added() && event->child()->isWidgetType()) {
        // Applies to each widget added directly to the button, with the descendants it has at that
        // moment.
        passMouseThrough(*static_cast<QWidget*>(event->child()));
    }
    QAbstractButton::childEvent(event);
}

void PlainButton::setSurface(std::optional<SurfaceStyle> surface) {
    surface_ = std::move(surface);
    update();
}

QSize PlainButton::sizeHint() const {
    // The size comes from the content layout; without one the size is empty.
    return layout() ? layout()->sizeHint() : QSize();
}

QSize PlainButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize();
}

void PlainButton::paintEvent(QPaintEvent*) {
    // Without a surface nothing is drawn behind the label's widgets.
    if (!surface_) return;
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), *surface_);
}

ProgressLine::ProgressLine(const QColor& tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    setFixedHeight(heightPx);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressLine::setProgress(int value, int total) {
    // Equal values skip the repaint.
    if (value_ == value && total_ == total) return;
    value_ = value;
    total_ = total;
    update();
}

double ProgressLine::fraction() const {
    // A total of zero or less gives an empty bar; the ratio is clamped, so 5 of 4 draws full and a
    // negative value draws empty.
    if (total_ <= 0) return 0;
    return std::clamp(static_cast<double>(value_) / total_, 0.0, 1.0);
}

void ProgressLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.fillPath(capsulePath(track), OstColor::sand200);
    const double done = fraction() * track.width();
    // The done part is at least as wide as the track is tall, so a small nonzero fraction still
    // draws round caps: 1% of 300 px is 3 px, drawn 4 px wide.
    if (done > 0) painter.fillPath(capsulePath(QRectF(0, 0, std::max(done, track.height()), track.height())), tint_);
}

}  // namespace ostrel
