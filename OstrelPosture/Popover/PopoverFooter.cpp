/*
 * Builds the footer as a column of a hint row, a one-pixel divider and an action row, and restyles
 * it from a FooterLook. The constructor connects each button's click to its action once. Later
 * hint changes go only through setHint. setHint builds the look from the hint and touches the
 * widgets only when that look differs from the stored one. The hint row is hidden whenever the
 * look has no hint line.
 */
#include "Popover/PopoverFooter.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Copy/Copy.hpp"
#include "DesignSystem/ColourDot.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Popover/PopoverWidgets.hpp"

namespace ostrel {
namespace {

constexpr int kCapsuleHeightPx = 32;
// The page's width inside its padding, and what the hint's dot takes of it with its gap.
constexpr int kContentWidthPx = 340 - 2 * 16;
constexpr int kHintDotPx = 6;
constexpr int kHintGapPx = 6;

SurfaceStyle capsuleSurface(const PopoverLooks::FooterLook& look) {
    return SurfaceStyle{.fill = look.capsuleFill, .stroke = look.capsuleBorder, .strokeWidthPx = 1, .radiusPx = 9999};
}

// Each icon button holds one muted symbol. The action is moved into the click lambda, so the
// connection keeps its own copy.
PlainButton* iconButton(std::string_view symbol, const QString& name, std::function<void()> action, QWidget* parent) {
    auto* content = new QHBoxLayout();
    content->setContentsMargins(0, 0, 0, 0);
    auto* button = new PlainButton(name, content, parent);
    content->addWidget(new SymbolView(symbol, 13, QFont::DemiBold, OstColor::textMuted));
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

}  // namespace

PopoverFooter::PopoverFooter(std::optional<ContextMismatch> hint, Actions actions, QWidget* parent)
    : QWidget(parent), look_(PopoverLooks::footer(hint)) {
    setObjectName(QStringLiteral("footer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    hintRow_ = new QWidget(this);
    hintRow_->setObjectName(QStringLiteral("hintRow"));
    auto* hintLine = new QHBoxLayout(hintRow_);
    hintLine->setContentsMargins(0, 0, 0, 8);
    hintLine->setSpacing(kHintGapPx);
    hintLine->addStretch(1);
    hintLine->addWidget(new ColourDot(OstColor::brand500, kHintDotPx, hintRow_), 0, Qt::AlignVCenter);
    hintText_ =
        popoverLabel({}, OstFont::mono(10.5, QFont::Normal), OstColor::textSubtle, true, Qt::AlignHCenter, hintRow_);
    hintText_->setObjectName(QStringLiteral("hintText"));
    hintLine->addWidget(hintText_, 0, Qt::AlignVCenter);
    hintLine->addStretch(1);
    column->addWidget(hintRow_);

    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    // The divider is a plain widget filled with its palette's Window colour, because
    // setAutoFillBackground makes it paint that background.
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, OstColor::sand150);
    divider->setPalette(palette);
    column->addWidget(divider);

    auto* actionRow = new QHBoxLayout();
    actionRow->setContentsMargins(0, 12, 0, 0);
    actionRow->setSpacing(8);
    auto* capsuleContent = new QHBoxLayout();
    capsuleContent->setContentsMargins(14, 0, 14, 0);
    capsuleContent->setSpacing(6);
    // The capsule's symbol and text start in the colours of the look built from the constructor's
    // hint; the setHint call below restyles them.
    capsule_ = new PlainButton(QStringLiteral("Recalibrate"), capsuleContent, this);
    capsule_->setObjectName(QStringLiteral("recalibrateCapsule"));
    capsule_->setFixedHeight(kCapsuleHeightPx);
    capsuleSymbol_ = new SymbolView("arrow.triangle.2.circlepath", 11, QFont::DemiBold, look_.capsuleText);
    capsuleContent->addWidget(capsuleSymbol_, 0, Qt::AlignVCenter);
    capsuleText_ = popoverLabel(Copy::recalibrate, OstFont::sans(13, QFont::DemiBold), look_.capsuleText);
    capsuleContent->addWidget(capsuleText_, 0, Qt::AlignVCenter);
    connect(capsule_, &QAbstractButton::clicked, this,
            [onRecalibrate = std::move(actions.onRecalibrate)] { onRecalibrate(); });
    actionRow->addWidget(capsule_, 0, Qt::AlignVCenter);
    actionRow->addStretch(1);
    auto* dashboard = iconButton("chart.bar", QStringLiteral("Dashboard"), std::move(actions.onDashboard), this);
    dashboard->setObjectName(QStringLiteral("dashboardButton"));
    auto* settings = iconButton("gearshape", QStringLiteral("Settings"), std::move(actions.onSettings), this);
    settings->setObjectName(QStringLiteral("settingsButton"));
    actionRow->addWidget(dashboard, 0, Qt::AlignVCenter);
    // The spacer is sized from the row's own spacing rather than a fixed number, so the gap
    // between the two icons stays aimed at 16 px.
    actionRow->addSpacing(16 - actionRow->spacing());
    actionRow->addWidget(settings, 0, Qt::AlignVCenter);
    column->addLayout(actionRow);

    // Cleared so that setHint's equality check cannot return early. look_ already equals
    // footer(hint), and without this reset the hint text, the row's visibility and the capsule
    // surface would never be set.
    look_ = {};
    setHint(hint);
}

void PopoverFooter::setHint(std::optional<ContextMismatch> hint) {
    PopoverLooks::FooterLook look = PopoverLooks::footer(hint);
    // An unchanged look returns here, so repeated updates with the same hint leave every widget as
    // it is.
    if (look == look_) return;
    look_ = std::move(look);
    hintRow_->setVisible(look_.hintLine.has_value());
    if (look_.hintLine) {
        // The dot and the text are one centred row: the text takes only the width its balanced lines need.
        hintText_->setText(qstr(*look_.hintLine));
        // Worked width: 340 − 32 leaves 308 px of content; taking away the 6 px dot and the 6 px
        // gap leaves at most 296 px for the text.
        hintText_->setFixedWidth(balancedLineWidthPx(*hintText_, kContentWidthPx - kHintDotPx - kHintGapPx));
    }
    // The capsule's fill, border and text colour follow the look whether or not a hint shows.
    capsule_->setSurface(capsuleSurface(look_));
    capsuleSymbol_->setTint(look_.capsuleText);
    capsuleText_->setColour(look_.capsuleText);
}

}  // namespace ostrel
