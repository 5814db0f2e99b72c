/*
 * Builds the nudge card: a rounded Card holding the product mark, a text column (title, body, and
 * an action row shown only on hover) and a "now" label. A close cross sits outside every layout,
 * placed by hand over the corner. The constructor wires the three buttons to the Inputs callbacks
 * and shows the starting look without reporting it. Enter and leave events then switch the look
 * through setHovered, which also tells the host. showLook swaps the label for the buttons and
 * resizes the card to its fixed width and the height its layout asks for, so it grows only at the
 * bottom.
 */
#include "Nudge/L2BannerView.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "Copy/Copy.hpp"
#include "DesignSystem/Card.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/Shadow.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Stack.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"
#include "DesignSystem/SystemStyle.hpp"
#include "Domain/LoadModel.hpp"
#include "Foundation/Numbers.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {
namespace {

constexpr int kLogoSidePx = 38;
constexpr double kLogoRadiusPx = 9;
constexpr int kCloseSidePx = 22;
// The cross sits in the card's top-left corner over the mark's corner, wholly inside the rounded edge.
constexpr int kCloseInsetPx = 4;
// The buttons' row starts this far under the body text.
constexpr int kActionsGapPx = 8;
constexpr int kTextSpacingPx = 2;
// A zero offset gives an even halo round the disc rather than a cast shadow.
const ShadowStyle kCloseShadow{.colour = Qt::black, .opacity = 0.20, .radiusPx = 3, .offsetPx = {0, 0}};

// "Not now" and "False alarm": the title on a pill of the control colour, at least 88 px wide.
class BannerActionButton final : public QAbstractButton {
public:
    BannerActionButton(const QString& title, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(title);
        setFont(systemFont(12, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The width is the text advance plus 12 px each side, never under 88; the height is the
        // font's line height plus 5 px above and below. A 60 px title gives max(88, 84) = 88.
        const double width = std::max(88.0, metrics.horizontalAdvance(text()) + 2 * 12);
        // Rounding up before truncation keeps fractional metrics from clipping the text by a
        // pixel.
        return {clampedTrunc<int>(std::ceil(width)), clampedTrunc<int>(std::ceil(metrics.height() + 2 * 5))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSurface(painter, QRectF(rect()), SurfaceStyle{.fill = SystemColor::control, .radiusPx = 9999});
        painter.setFont(font());
        painter.setPen(SystemColor::primary);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// The close cross: a small disc of the window colour with a soft shadow, and the cross on it.
class CloseCrossButton final : public QAbstractButton {
public:
    explicit CloseCrossButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kCloseSidePx, kCloseSidePx);
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        applyShadow(*this, kCloseShadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemColor::windowBackground);
        painter.drawEllipse(QRectF(rect()));
        // The pixmap is drawn at the widget's device pixel ratio so it stays sharp, and centred by
        // its device-independent size.
        const QPixmap cross = symbolForFont("xmark", 9, QFont::Bold, SystemColor::secondary, devicePixelRatioF());
        const QSizeF crossSize = cross.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - crossSize.width()) / 2.0, (height() - crossSize.height()) / 2.0), cross);
    }
    bool hitButton(const QPoint& pos) const override {
        const QPointF centre = QRectF(rect()).center();
        // Only clicks inside the disc count, measured from each pixel's centre (+0.5). On 22 px
        // the centre is (11, 11), and corner pixel (0, 0) lies about 14.8 away, beyond the radius
        // 11, so it misses.
        return std::hypot(pos.x() + 0.5 - centre.x(), pos.y() + 0.5 - centre.y()) <= width() / 2.0;
    }
};

}  // namespace

std::string bodyTextForNotification(const NudgeKind& kind) {
    // Each alternative of kind.value has its own branch, so std::visit fails to compile if a kind
    // is added without one.
    return std::visit(
        overloaded{
            [](const NudgeKind::LoadLead& lead) {
                // The unit is fixed at kilograms here, whatever the settings say.
                return Copy::nudgeLoadLead(displayWeight(lead.kg, WeightUnit::kg), lead.object);
            },
            [](const NudgeKind::FatigueRecovery& recovery) { return Copy::nudgeHighFatigue(recovery.fatigue); },
            [](const NudgeKind::Agent& agent) { return agent.body; },
            [](const NudgeKind::Teaching&) { return std::string(Copy::teachingBody); },
        },
        kind.value);
}

L2BannerView::L2BannerView(Inputs inputs, QWidget* parent)
    : Card(SurfaceStyle{.fill = withOpacity(SystemColor::windowBackground, 0.98),
                        .stroke = withOpacity(SystemColor::primary, 0.08),
                        .strokeWidthPx = 0.5,
                        .radiusPx = cornerRadiusPx},
           QMargins(14, 12, 14, 12), parent),
      inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("l2Banner"));

    auto* title =
        new StyledLabel(QStringLiteral("Ostrel Posture"),
                        TextStyle{.font = systemFont(13, QFont::Bold), .colour = SystemColor::primary, .wraps = false});
    title->setObjectName(QStringLiteral("title"));
    auto* body = new StyledLabel(
        bodyTextForNotification(),
        TextStyle{.font = systemFont(13, QFont::Normal), .colour = SystemColor::secondary, .maxLines = 3});
    body->setObjectName(QStringLiteral("body"));
    auto* now = new StyledLabel(
        QStringLiteral("now"),
        TextStyle{.font = systemFont(11, QFont::Normal), .colour = SystemColor::tertiary, .wraps = false});
    now->setObjectName(QStringLiteral("now"));
    now->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hovered, "now" gives way but keeps its room, so the text beside it keeps its lines.
    QSizePolicy keepsRoom = now->sizePolicy();
    // Without this the hidden label would give its width to the text column, and the body would
    // rewrap on hover.
    keepsRoom.setRetainSizeWhenHidden(true);
    now->setSizePolicy(keepsRoom);
    // Kept for showLook, which toggles it against the buttons.
    nowLabel_ = now;

    auto* notNow = new BannerActionButton(QStringLiteral("Not now"));
    notNow->setObjectName(QStringLiteral("notNow"));
    auto* falseAlarm = new BannerActionButton(QStringLiteral("False alarm"));
    falseAlarm->setObjectName(QStringLiteral("falseAlarm"));
    // The column already puts kTextSpacingPx above this row, so padding of 6 makes the gap under
    // the body 8 in all.
    actions_ = row({notNow, falseAlarm},
                   StackStyle{.spacingPx = 6,
                              .padding = QMargins(0, kActionsGapPx - kTextSpacingPx, 0, 0),
                              .alignment = Qt::AlignVCenter});
    actions_->setObjectName(QStringLiteral("actions"));

    // Left alignment stops the button row from stretching across the column.
    QWidget* text =
        column({title, body, {actions_, Qt::AlignLeft}}, StackStyle{.spacingPx = kTextSpacingPx, .alignment = Qt::AlignLeft});
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    add(row({{new ProductMarkView(kLogoSidePx, kLogoRadiusPx), Qt::AlignTop},
             {text, Qt::AlignTop},
             StackItem::spacer(8),
             {nowLabel_, Qt::AlignTop}},
            StackStyle{.spacingPx = 10, .alignment = Qt::AlignTop}));

    // Parented straight to the card and outside the layouts, so move() keeps it at (4, 4) over the
    // mark.
    closeButton_ = new CloseCrossButton(this);
    closeButton_->setObjectName(QStringLiteral("close"));
    closeButton_->move(kCloseInsetPx, kCloseInsetPx);

    // Each lambda reads inputs_ when clicked, so the host's callbacks run at that moment.
    connect(closeButton_, &QAbstractButton::clicked, this, [this] { inputs_.onClose(); });
    connect(notNow, &QAbstractButton::clicked, this, [this] { inputs_.onNotNow(); });
    connect(falseAlarm, &QAbstractButton::clicked, this, [this] { inputs_.onFalseAlarm(); });

    // The look it appears with; reported to no one, so a host's countdown is not paused by it.
    hovered_ = inputs_.initialHovered;
    // showLook rather than setHovered, so onHoverChange is not called during construction.
    showLook(hovered_);
}

QString L2BannerView::bodyTextForNotification() const {
    return QString::fromStdString(ostrel::bodyTextForNotification(inputs_.kind));
}

int L2BannerView::fittingHeight() const {
    // With a wrapping body the layout answers height-for-width at 380 px; otherwise its size
    // hint's height is used.
    return hasHeightForWidth() ? heightForWidth(cardWidthPx) : sizeHint().height();
}

void L2BannerView::showLook(bool hovered) {
    nowLabel_->setVisible(!hovered);
    actions_->setVisible(hovered);
    closeButton_->setVisible(hovered);
    // The cross overlaps the mark, so it is raised each time to stay drawn on top.
    closeButton_->raise();
    // The layouts between the buttons and the card answer from their caches until told that a child came or went.
    for (QWidget* holder = actions_->parentWidget(); holder && holder != this; holder = holder->parentWidget()) {
        holder->updateGeometry();
    }
    // Then drops the card's own cached layout, so fittingHeight measures the new look.
    layout()->invalidate();
    // The card grows and shrinks at its bottom edge; a window made of it keeps its top-left corner.
    resize(cardWidthPx, fittingHeight());
}

void L2BannerView::setHovered(bool hovered) {
    hovered_ = hovered;
    showLook(hovered);
    // Reported after the look changes; the host may pause or resume a countdown on it.
    inputs_.onHoverChange(hovered);
}

void L2BannerView::enterEvent(QEnterEvent* event) {
    // The base handler runs first, then the look and the report follow.
    QWidget::enterEvent(event);
    setHovered(true);
}

void L2BannerView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

}  // namespace ostrel
