/*
 * A clickable choice card painted as a rounded surface whose border shows selection, with an
 * optional default badge that lives on the card's parent rather than inside the card. The card's
 * own children ignore the mouse so every press reaches the button. The badge forwards its mouse
 * events to the card after mapping their positions, and hitButton widens the click area over the
 * badge. The card watches parent changes, moves, resizes, showing, hiding and restacking to
 * rebuild or reposition the badge, and its focus ring's shape leaves out the badge outline.
 */
#include "Onboarding/OptionCard.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Calibration/CalibrationParts.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/Card.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"

namespace ostrel {

namespace {

// The "DEFAULT" capsule of a card. It stands beside the card on the card's parent, so it can rise above the card's
// top edge, and hands every mouse event to the card: a click on it is a click on the card.
class DefaultBadge : public Capsule {
public:
    explicit DefaultBadge(OptionCard& card)
        : Capsule(OstColor::stone950, std::nullopt, QMargins(8, 3, 8, 3), card.parentWidget()), card_(card) {
        setObjectName(QStringLiteral("option-default-badge"));
        auto* label = CalibrationParts::text(Copy::ob7Default, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7),
                                             OstColor::sand50, Qt::AlignLeft, false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        add(label);
        setCursor(Qt::PointingHandCursor);
        // A click on the badge focuses the card as a click on the card does; the badge is no Tab stop itself.
        setFocusPolicy(Qt::ClickFocus);
        setFocusProxy(&card);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { handOver(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { handOver(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { handOver(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { handOver(*event); }

private:
    void handOver(QMouseEvent& event) {
        // Maps the point from badge to parent to card coordinates. For example, with the badge at
        // (60, 20) and the card at (10, 30) in the parent, a press at (5, 4) becomes (65, 24) in
        // the parent and (55, -6) on the card, which hitButton still accepts through the badge's
        // geometry.
        QMouseEvent onCard(event.type(), card_.mapFrom(parentWidget(), mapToParent(event.position())),
                           event.scenePosition(), event.globalPosition(), event.button(), event.buttons(),
                           event.modifiers(), event.pointingDevice());
        QCoreApplication::sendEvent(&card_, &onCard);
        // Carries the card's decision back, so the press is consumed or propagated as the card
        // chose.
        event.setAccepted(onCard.isAccepted());
    }

    OptionCard& card_;
};

}  // namespace

OptionCard::OptionCard(const Look& look, QWidget* parent) : QAbstractButton(parent), look_(look) {
    setCursor(Qt::PointingHandCursor);
    // 130 + 2 × 18 gives 166.
    setMinimumHeight(minCardHeightPx);
    setCheckable(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, paddingVerticalPx, 14, paddingVerticalPx);
    layout->setSpacing(6);
    layout->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(symbolForFont(look.icon, 15, QFont::DemiBold, OstColor::stone700));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(CalibrationParts::text(look.title, OstFont::sans(14, QFont::Bold), OstColor::textStrong));
    layout->addWidget(CalibrationParts::text(look.body, OstFont::sans(11.5, QFont::Normal), OstColor::stone600));
    layout->addStretch();
    // Only the children that exist now are affected; the badge is made afterwards and is not a
    // child of the card.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    adoptBadge();
    // The ring goes round the card and gives way to the badge that straddles its top edge.
    FocusRing::attach(
        *this,
        [this] {
            QPainterPath badge;
            // The badge's geometry is in parent coordinates; subtracting the card's position puts
            // it into the card's coordinates for the ring.
            if (badge_ && !badge_->isHidden()) badge = capsulePath(QRectF(badge_->geometry().translated(-pos())));
            return FocusShape(QRectF(rect()), radiusPx, badge);
        },
        OstColor::ring);
}

OptionCard::~OptionCard() {
    // The badge belongs to the card's parent, not to the card, so the card must free it itself.
    delete badge_.data();
}

void OptionCard::setSelected(bool selected) {
    if (look_.selected == selected) return;
    look_.selected = selected;
    update();
}

void OptionCard::adoptBadge() {
    // Frees any badge left on the old parent first; a card that is not the default, or has no
    // parent, ends with no badge.
    delete badge_.data();
    if (!look_.isDefault || !parentWidget()) return;
    badge_ = new DefaultBadge(*this);
    placeBadge();
}

void OptionCard::placeBadge() {
    if (!badge_) return;
    const QSize size = badge_->sizeHint();
    // Centred over the card and raised 10 above it. For example, a card at x 20 and 200 wide with
    // a 70-wide badge puts the badge at x 20 + 100 − 35 = 85.
    badge_->setGeometry(x() + width() / 2 - size.width() / 2, y() - badgeRisePx, size.width(), size.height());
    // A hidden card hides its badge too, and raise keeps the badge above the card after siblings
    // restack.
    badge_->setVisible(!isHidden());
    badge_->raise();
}

bool OptionCard::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
            adoptBadge();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        // Restacking the card can cover the badge, so the badge is raised again.
        case QEvent::ZOrderChange:
            placeBadge();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

bool OptionCard::hitButton(const QPoint& pos) const {
    // pos is in card coordinates, so the badge's parent-based geometry is shifted by the card's
    // position before the test.
    return rect().contains(pos) || (badge_ && badge_->geometry().translated(-this->pos()).contains(pos));
}

void OptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is 2 wide and dark while selected, 1 wide and light otherwise.
    paintSurface(painter, QRectF(rect()),
                 SurfaceStyle{.fill = OstColor::surfaceCard,
                              .stroke = look_.selected ? OstColor::stone950 : OstColor::borderSubtle,
                              .strokeWidthPx = borderWidthPx(),
                              .radiusPx = radiusPx});
}

}  // namespace ostrel
