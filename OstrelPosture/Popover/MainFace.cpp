/*
 * Builds the popover's main page from PopoverLooks::mainFace: a hero card, or the unknown card
 * when there is no hero look, two FillCircle gauges, a bottom line and the reset teaser. Every
 * widget is made once in the constructor, which ends by calling apply. apply recomputes the look
 * from each update and changes texts, colours, gauge inputs and visibility in place. HeroCard
 * keeps its last look and skips equal ones, and its pose repaints only when the tilt maps to a
 * different pose name. The AUTO pill is placed by hand in HeroCard::resizeEvent.
 */
#include "Popover/MainFace.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Copy/Copy.hpp"
#include "DesignSystem/FillCircle.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"

namespace ostrel {
namespace {

constexpr double kCardRadiusPx = 24;
constexpr QSize kPoseSize{92, 104};
constexpr int kPillInsetPx = 8;

// One function serves both the figure label and the pill placement in resizeEvent, so both measure
// the same face.
QFont figureFont() {
    return OstFont::mono(44, QFont::Bold);
}

// A small mono pill on brand50 (AUTO, SOON).
Capsule* brandPill(std::string_view text, QFont font, const QMargins& padding, QWidget* parent) {
    auto* pill = new Capsule(OstColor::brand50, std::nullopt, padding, parent);
    pill->add(popoverLabel(text, font, OstColor::textBrand, false, Qt::AlignLeft, pill));
    return pill;
}

}  // namespace

class HeroCard::PoseView final : public QWidget {
public:
    // tiltDeg_ holds the last tilt that changed the pose, not necessarily the newest one given.
    explicit PoseView(double tiltDeg, QWidget* parent) : QWidget(parent), tiltDeg_(tiltDeg) {
        setFixedSize(kPoseSize);
        setObjectName(QStringLiteral("pose"));
    }
    void setTilt(double tiltDeg) {
        // A tilt that maps to the same pose name as the stored one is dropped entirely, tiltDeg_
        // included, so drifting within one pose never repaints.
        if (OstAsset::poseName(tiltDeg) == OstAsset::poseName(tiltDeg_)) return;
        tiltDeg_ = tiltDeg;
        update();
    }
    std::optional<std::string> poseName() const { return OstAsset::poseName(tiltDeg_); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The image is requested at the widget's size and device pixel ratio; a null image leaves
        // the area unpainted.
        const QImage image = OstAsset::pose(tiltDeg_, QSizeF(size()), devicePixelRatioF());
        if (image.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), image);
    }

private:
    double tiltDeg_;
};

HeroCard::HeroCard(const PopoverLooks::HeroLook& look, QWidget* parent)
    : Card(SurfaceStyle{.fill = look.fill, .radiusPx = kCardRadiusPx}, QMargins(18, 16, 18, 16), parent), look_(look) {
    setObjectName(QStringLiteral("heroCard"));
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    content()->addLayout(row);
    pose_ = new PoseView(look.tiltDeg, this);
    row->addWidget(pose_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    row->addLayout(texts, 1);
    // The figure pairs the number in the zone colour with a "kg" unit in the unit colour, 5 px
    // apart.
    figure_ =
        new ValueUnitLabel(TextRun{qstr(look.number), figureFont(), look.zoneColour},
                           TextRun{QStringLiteral("kg"), OstFont::mono(19, QFont::DemiBold), look.unitColour}, 5, this);
    figure_->setObjectName(QStringLiteral("heroFigure"));
    texts->addWidget(figure_);
    object_ =
        popoverLabel(look.objectLine, OstFont::sans(15, QFont::Bold), OstColor::textStrong, true, Qt::AlignLeft, this);
    object_->setObjectName(QStringLiteral("heroObject"));
    texts->addWidget(object_);
    tilt_ =
        popoverLabel(look.tiltLine, OstFont::mono(11, QFont::Normal), OstColor::textMuted, false, Qt::AlignLeft, this);
    tilt_->setObjectName(QStringLiteral("heroTilt"));
    texts->addWidget(tilt_);
    row->setAlignment(texts, Qt::AlignVCenter);

    // The pill is a child of the card but is never added to a layout; resizeEvent alone positions
    // it.
    autoPill_ =
        brandPill(Copy::autoBadge, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7), QMargins(7, 3, 7, 3), this);
    autoPill_->setObjectName(QStringLiteral("autoBadge"));
    autoPill_->setVisible(look.autoBadge);
}

void HeroCard::apply(const PopoverLooks::HeroLook& look) {
    // An equal look returns at once. The surface is rebuilt only when the fill differs; the other
    // setters run on any difference. look_ is stored last so the next comparison sees it.
    if (look == look_) return;
    if (look.fill != look_.fill) setSurface(SurfaceStyle{.fill = look.fill, .radiusPx = kCardRadiusPx});
    pose_->setTilt(look.tiltDeg);
    figure_->setValue(qstr(look.number));
    figure_->setColours(look.zoneColour, look.unitColour);
    object_->setText(qstr(look.objectLine));
    tilt_->setText(qstr(look.tiltLine));
    autoPill_->setVisible(look.autoBadge);
    look_ = look;
}

void HeroCard::resizeEvent(QResizeEvent* event) {
    Card::resizeEvent(event);
    // The pill floats over the card's top-trailing corner, outside the card's own layout. It rests on the line of
    // the digits' tops (the same for every number, so it never jumps), and never comes nearer the card's top edge
    // than its inset.
    const QSize pill = autoPill_->sizeHint();
    // The digits' top line is the figure's y, plus its baseline offset, plus the tight top of the
    // digits, which is negative because it lies above the baseline. Example: a figure at y 20 with
    // baseline 44 and a digit top of -32 gives 32. A 17-px pill then lands at max(8, 32 − 17) =
    // 15.
    const double digitsTopY = figure_->y() + figure_->baselineY() +
                              QFontMetricsF(figureFont()).tightBoundingRect(QStringLiteral("0123456789")).top();
    const int pillY = std::max(kPillInsetPx, static_cast<int>(std::floor(digitsTopY)) - pill.height());
    // The right edge is held 8 px in from the card's width.
    autoPill_->setGeometry(width() - pill.width() - kPillInsetPx, pillY, pill.width(), pill.height());
    // raise keeps the pill above any laid-out child it overlaps.
    autoPill_->raise();
}

UnknownHero::UnknownHero(std::function<void()> onPeek, QWidget* parent)
    : Card(SurfaceStyle{.fill = OstColor::surfaceInset, .radiusPx = kCardRadiusPx}, QMargins(16, 16, 16, 16), parent) {
    setObjectName(QStringLiteral("unknownCard"));
    content()->setSpacing(8);
    add(popoverLabel(Copy::unknownTitle, OstFont::sans(18, QFont::Bold), OstColor::textStrong, true));
    add(popoverLabel(Copy::unknownBody, OstFont::body(), OstColor::textBody, true));
    auto* linkRow = new QHBoxLayout();
    linkRow->setContentsMargins(0, 0, 0, 0);
    // The button gets the wording as its text and a row layout, and that row carries a separate
    // styled label with the same wording.
    auto* link = new PlainButton(qstr(Copy::unknownPeekCTA), linkRow);
    linkRow->addWidget(popoverLabel(Copy::unknownPeekCTA, OstFont::bodySm(), OstColor::textLink, false, Qt::AlignLeft));
    link->setObjectName(QStringLiteral("peekLink"));
    connect(link, &QAbstractButton::clicked, this, [onPeek = std::move(onPeek)] { onPeek(); });
    content()->addWidget(link, 0, Qt::AlignLeft);
}

ResetTeaser::ResetTeaser(std::function<void()> onTap, QWidget* parent)
    : PlainButton(qstr(Copy::resetTeaserTitle), new QHBoxLayout(), parent) {
    setObjectName(QStringLiteral("resetTeaser"));
    setSurface(SurfaceStyle{.fill = OstColor::surfaceSubtle, .radiusPx = 14});
    // The static_cast relies on layout() being the QHBoxLayout handed to the base constructor
    // above.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new SymbolView("lock", 12, QFont::DemiBold, OstColor::textMuted), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(popoverLabel(Copy::resetTeaserTitle, OstFont::sans(13.5, QFont::Bold), OstColor::textStrong));
    texts->addWidget(popoverLabel(Copy::resetTeaserBody, OstFont::caption(), OstColor::textMuted));
    row->addLayout(texts);
    row->addStretch(1);
    // The SOON pill is made without a parent; adding it to the button's row reparents it to the
    // button.
    row->addWidget(brandPill(Copy::soonBadge, OstFont::mono(10, QFont::DemiBold), QMargins(6, 2, 6, 2), nullptr), 0,
                   Qt::AlignVCenter);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

MainFace::MainFace(const EngineUpdate& update, std::function<void()> onPeek, std::function<void()> onFakeDoor,
                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mainFace"));
    const PopoverLooks::MainLook look = PopoverLooks::mainFace(update);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Both hero cards are always built. With no hero look, the hero card is built from a default
    // HeroLook and the final apply hides it.
    hero_ = new HeroCard(look.hero.value_or(PopoverLooks::HeroLook{}), this);
    unknown_ = new UnknownHero(std::move(onPeek), this);
    column->addWidget(hero_);
    column->addWidget(unknown_);

    auto* gauges = new QWidget(this);
    gauges->setObjectName(QStringLiteral("gauges"));
    auto* gaugeRow = new QHBoxLayout(gauges);
    gaugeRow->setContentsMargins(0, 2, 0, 0);
    gaugeRow->setSpacing(40);
    fatigue_ = new FillCircle(look.fatigue, gauges);
    fatigue_->setObjectName(QStringLiteral("fatigueGauge"));
    budget_ = new FillCircle(look.budget, gauges);
    budget_->setObjectName(QStringLiteral("budgetGauge"));
    gaugeRow->addStretch(1);
    gaugeRow->addWidget(fatigue_, 0, Qt::AlignTop);
    gaugeRow->addWidget(budget_, 0, Qt::AlignTop);
    gaugeRow->addStretch(1);
    column->addWidget(gauges);

    auto* lineBox = new QWidget(this);
    auto* lineColumn = new QVBoxLayout(lineBox);
    lineColumn->setContentsMargins(0, 2, 0, 2);
    line_ = popoverLabel(look.bottomLine, OstFont::mono(10.5, QFont::Normal), OstColor::textSubtle, true,
                         Qt::AlignHCenter, lineBox);
    line_->setObjectName(QStringLiteral("dayLine"));
    lineColumn->addWidget(line_);
    column->addWidget(lineBox);

    teaser_ = new ResetTeaser(std::move(onFakeDoor), this);
    column->addWidget(teaser_);
    // The final apply decides which hero shows and whether the teaser shows; construction leaves
    // both visible.
    apply(update);
}

void MainFace::apply(const EngineUpdate& update) {
    const PopoverLooks::MainLook look = PopoverLooks::mainFace(update);
    // The hero look is applied only when present, so a hidden hero card keeps its last figures.
    if (look.hero) hero_->apply(*look.hero);
    hero_->setVisible(look.hero.has_value());
    unknown_->setVisible(!look.hero);
    // Each gauge's inputs are compared first, so an unchanged gauge is left untouched.
    if (fatigue_->inputs() != look.fatigue) fatigue_->setInputs(look.fatigue);
    if (budget_->inputs() != look.budget) budget_->setInputs(look.budget);
    line_->setText(qstr(look.bottomLine));
    teaser_->setVisible(look.teaser);
}

}  // namespace ostrel
