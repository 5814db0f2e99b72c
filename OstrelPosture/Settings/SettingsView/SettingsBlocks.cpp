/*
 * Builds the settings window's small widgets and the layouts that arrange them into rows: plain
 * and wrapping texts, capsule-filled labels and buttons, and a tray of pills. The custom widgets
 * paint themselves with capsulePath in paintEvent. They size themselves from their text's font
 * metrics plus padding through textBox. Pills never toggle on click: their checked state comes
 * from construction or setSelection, and a click only runs the option's action. The factories in
 * SettingsBlocks return widgets created without a parent, for the caller to place and own, and
 * keep rowTextsToControlPx between texts and control.
 */
#include "Settings/SettingsView/SettingsBlocks.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// A capsule shadow: black at `opacity`, spread over `radiusPx`, moved `dyPx` down.
void paintCapsuleShadow(QPainter& painter, const QRectF& rect, double opacity, double radiusPx, double dyPx) {
    // A zero or negative opacity draws nothing at all.
    if (opacity <= 0) return;
    const int steps = 3;
    // Three capsules are filled from widest to narrowest, each at a third of the opacity, so the
    // layers stack darker toward the centre. With radiusPx 1.5 they grow by 1.5, 1.0 and 0.5 px,
    // and only the innermost area is covered by all three.
    for (int i = steps; i >= 1; --i) {
        const double grow = radiusPx * i / steps;
        painter.fillPath(capsulePath(rect.translated(0, dyPx).adjusted(-grow, -grow, grow, grow)),
                         QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity / steps)));
    }
}

// One line of text plus padding on both sides, rounded up. For example, an advance of 50.3 with
// padX 13 gives ceil(76.3) = 77 wide; the height is the font's line height plus 2 * padY.
QSize textBox(const QFont& font, const QString& text, double padX, double padY) {
    QFontMetricsF metrics(font);
    return {clampedTrunc<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * padX)),
            clampedTrunc<int>(std::ceil(metrics.height() + 2 * padY))};
}

// A checkable capsule whose checked state is set only by its owner. A checked pill gets a white
// capsule with a faint shadow and strong text; an unchecked one draws only muted text over the
// tray.
class PillButton : public QAbstractButton {
public:
    static constexpr double padX = 13;
    static constexpr double padY = 6;

    explicit PillButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setFont(OstFont::sans(12, QFont::Bold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        FocusRing::attachCapsule(*this, OstColor::ring);
    }
    QSize sizeHint() const override { return textBox(font(), text(), padX, padY); }
    // Equal to sizeHint so a layout never squeezes the pill below its whole label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // With this empty override, clicked is still emitted but isChecked keeps whatever the owner
    // last set.
    void nextCheckState() override {}  // the selection comes from the caller, never from the click
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect = QRectF(this->rect());
        // The shadow is painted before the white fill, so the fill covers its centre and only the
        // rim shows.
        if (isChecked()) {
            paintCapsuleShadow(painter, rect, 0.08, 1.5, 1);
            painter.fillPath(capsulePath(rect), OstColor::white);
        }
        painter.setPen(isChecked() ? OstColor::textStrong : OstColor::textMuted);
        painter.setFont(font());
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

}  // namespace

// PlainText makes markup-like characters show literally; the colour goes through the palette's
// WindowText role rather than a style sheet.
QLabel* settingsText(const QString& text, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

StyledLabel* settingsWrappingText(const QString& text, const QFont& font, const QColor& colour,
                                  Qt::Alignment alignment) {
    // Passes an Expanding horizontal policy, so the text takes the width its row offers and wraps
    // inside it.
    return wrappingText(text, font, colour, alignment, QSizePolicy::Expanding);
}

CapsuleLabel::CapsuleLabel(const QString& text, const QFont& font, const QColor& foreground, const QColor& fill,
                           QMargins padding, QWidget* parent)
    : QLabel(text, parent), fill_(fill) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(padding);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, foreground);
    setPalette(palette);
}

void CapsuleLabel::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsulePath(QRectF(rect())), fill_);
    }
    QLabel::paintEvent(event);
}

// Not checkable: each press and release emits clicked with no state kept.
SoftButton::SoftButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(OstFont::sans(12, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    FocusRing::attachCapsule(*this, OstColor::ring);
}

QSize SoftButton::sizeHint() const {
    return textBox(font(), text(), 14, 7);
}

void SoftButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // isDown is true only while the button is held, so the darker fill shows just during the
    // press.
    painter.fillPath(capsulePath(QRectF(rect())), isDown() ? OstColor::btnSoftBgHover : OstColor::btnSoftBg);
    painter.setPen(OstColor::textStrong);
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// Options are taken by value so each action can be moved into its pill's click lambda.
SettingsPills::SettingsPills(std::vector<PillOption> options, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (auto& option : options) {
        auto* pill = new PillButton(option.label, this);
        pill->setChecked(option.selected);
        // An empty action is skipped. The click changes no selection, so the caller must call
        // setSelection to move the white pill.
        connect(pill, &QAbstractButton::clicked, this, [action = std::move(option.action)] {
            if (action) action();
        });
        layout->addWidget(pill);
        pills_.push_back(pill);
    }
    if (pills_.empty()) layout->addSpacing(0);
}

// pill() uses vector::at, so an index outside 0..count()-1 throws std::out_of_range.
bool SettingsPills::isSelected(int index) const {
    return pill(index)->isChecked();
}

void SettingsPills::setSelection(const std::vector<bool>& selected) {
    // Only the first min(pills, flags) pills change. With 3 pills and 2 flags the third keeps its
    // state; extra flags are ignored.
    for (std::size_t i = 0; i < pills_.size() && i < selected.size(); ++i) pills_[i]->setChecked(selected[i]);
}

// Only the tray is painted here; the pills paint over it as children, inside the layout's 3 px
// margins, so a rim of tray stays visible.
void SettingsPills::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsulePath(QRectF(rect())), OstColor::surfaceSubtle);
}

namespace SettingsBlocks {

QWidget* row(const QString& title, const QString& subtitle, QWidget* control) {
    auto* row = new QWidget;
    FocusRing::markRow(*row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->setContentsMargins(0, 0, 0, 0);
    // Room the row has to spare goes above and below the two texts, never between them.
    texts->addStretch(1);
    texts->addWidget(settingsText(title, OstFont::sans(13.5, QFont::Bold), OstColor::textStrong));
    texts->addWidget(settingsWrappingText(subtitle, OstFont::sans(11.5, QFont::Normal), OstColor::stone600));
    texts->addStretch(1);
    // Stretch 1 gives the texts all spare width, while the control (stretch 0) stays at its own
    // size.
    layout->addLayout(texts, 1);
    // The row's spacing of 16 stands on both sides of the 12 px spacer between the texts and the control.
    layout->addSpacing(rowTextsToControlPx);
    // The control is centred vertically against the texts, however many lines the subtitle wraps
    // to.
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

StyledLabel* subtitleOf(QWidget* row) {
    // The first wrapping text among the row's own children: the subtitle joins the row before the control does.
    return row->findChild<StyledLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

SettingsPills* pills(std::vector<PillOption> options) {
    return new SettingsPills(std::move(options));
}

// The connection's context is the button itself, so the lambda and its action go away with the
// button.
SoftButton* softButton(const QString& title, std::function<void()> action) {
    auto* button = new SoftButton(title);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        // An empty action makes the click do nothing.
        if (action) action();
    });
    return button;
}

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without autoFillBackground the palette's Window colour would not be painted and the line
    // would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, OstColor::sand150);
    line->setPalette(palette);
    return line;
}

QLabel* symbol(std::string_view name, double fontSizePx, QFont::Weight weight, const QColor& tint, int topPx) {
    auto* label = new QLabel;
    // The pixmap is rendered once, for the device pixel ratio the label reports at creation.
    label->setPixmap(symbolForFont(name, fontSizePx, weight, tint, label->devicePixelRatioF()));
    label->setContentsMargins(0, topPx, 0, 0);
    label->setAlignment(Qt::AlignTop);
    return label;
}

QWidget* benefitRow(const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* mark = symbol("checkmark", 9, QFont::Bold, OstColor::brand500, 2);
    mark->setObjectName(QStringLiteral("benefitMark"));
    // Top-aligned, and with its topPx margin, so the mark sits beside the first line of the text
    // even when the text wraps.
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(settingsWrappingText(text, OstFont::sans(11.5, QFont::Normal), OstColor::textBody), 1);
    return row;
}

void dim(QWidget* widget, double opacity) {
    // The effect is parented to the widget. setGraphicsEffect replaces any effect set before, so
    // only the last dim applies.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

QWidget* badgedTitle(const QString& title, const QColor& titleColour, const QString& badge) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(settingsText(title, OstFont::sans(13.5, QFont::Bold), titleColour));
    // The badge is a fixed-size capsule centred vertically. The trailing stretch keeps title and
    // badge together on the leading side.
    layout->addWidget(new CapsuleLabel(badge, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7), OstColor::stone600,
                                       OstColor::surfaceInset, QMargins(7, 2, 7, 2)),
                      0, Qt::AlignVCenter);
    layout->addStretch(1);
    return box;
}

QWidget* textPair(QWidget* title, QWidget* subtitle, int paddingPx) {
    auto* pair = new QWidget;
    auto* layout = new QVBoxLayout(pair);
    // paddingPx goes above and below only; the two texts stay 3 px apart.
    layout->setContentsMargins(0, paddingPx, 0, paddingPx);
    layout->setSpacing(3);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    return pair;
}

void addTextsAndControl(QHBoxLayout& layout, QWidget* texts, QWidget* control, Qt::Alignment controlAlignment) {
    layout.addWidget(texts, 1);
    layout.addSpacing(rowTextsToControlPx);
    layout.addWidget(control, 0, controlAlignment);
    // parentWidget is null while the layout is not yet installed on a widget; then no row is
    // marked.
    if (QWidget* row = layout.parentWidget()) FocusRing::markRow(*row);
}

QWidget* textsRow(QWidget* texts, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(0);
    // Top alignment keeps the control level with the title when the texts run to several lines.
    addTextsAndControl(*layout, texts, control, Qt::AlignTop);
    return row;
}

QWidget* symbolNote(QLabel* symbol, int gapPx, QWidget* body) {
    auto* note = new QWidget;
    auto* layout = new QHBoxLayout(note);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(gapPx);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    // The body takes stretch 1, so it gets all the width left after the symbol and gapPx.
    layout->addWidget(body, 1);
    return note;
}

}  // namespace SettingsBlocks

}  // namespace ostrel
