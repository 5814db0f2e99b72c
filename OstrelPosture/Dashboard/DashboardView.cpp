/*
 * Builds a fixed-size dashboard window from one engine update, the optional previous stored day,
 * the streak, the current instant and a calendar. The constructor stores these inputs first, then
 * assembles a scrolled column from top to bottom: header, hero row, timeline card, stat row, scale
 * card, trends teaser and footnote. The header, hero card and gauges card are built here, and the
 * other sections come from DashboardSections and DashboardTrends. Since header and heroRow read
 * the stored members, the initialiser list must run before the column is built.
 */
#include "Dashboard/DashboardView.hpp"

#include <fmt/format.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <array>
#include <chrono>

#include "Copy/Copy.hpp"
#include "Dashboard/DashboardSections.hpp"
#include "Dashboard/DashboardWidgets.hpp"
#include "DesignSystem/ColourDot.hpp"
#include "DesignSystem/DayGauges.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/OverlayScrollArea.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Domain/LoadModel.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// Indexed by std::chrono::weekday::c_encoding, which puts Sunday at 0.
constexpr std::array<std::string_view, 7> weekdayNames{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr std::array<std::string_view, 12> monthNames{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Falls back to 0 when the value cannot be rounded into an int.
int roundedInt(double value) {
    return checkedRound<int>(value).value_or(0);
}

// One item of the drawn-only segment pill: the selected one sits on a white capsule with a faint shadow.
class SegmentItem : public QWidget {
public:
    // The item has no input handling; a selected and an unselected item differ only in label
    // colour and the painted capsule.
    SegmentItem(const QString& text, bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 5, 16, 5);
        auto* label = dashLabel(text, OstFont::sans(12.5, QFont::Bold),
                                selected ? OstColor::textStrong : OstColor::textMuted, this);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // An unselected item paints nothing, so the pill's own surface shows through.
        if (!selected_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        // A soft shadow one pixel down, spread over a few rings so that it fades out.
        for (int ring = 3; ring >= 1; --ring) {
            painter.fillPath(
                capsulePath(area.translated(0, 1).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5)),
                QColor(0, 0, 0, 7));
        }
        // The white capsule is drawn last, over the shadow, so the shadow shows only as a fringe
        // mostly below the capsule.
        painter.fillPath(capsulePath(area), OstColor::white);
    }

private:
    bool selected_;
};

// The scrolled column: at least as tall as its sections need at the width it is given, so wrapped texts keep all
// their lines and the scroll area scrolls instead of squeezing them.
class PageColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The minimum height follows the layout's height for the new width. For example, a
        // narrower width gives more wrapped lines, so the column grows taller and the scroll range
        // grows with it.
        if (layout()) setMinimumHeight(layout()->totalHeightForWidth(width()));
    }
};

}  // namespace

DashboardView::DashboardView(EngineUpdate update, std::optional<DayLedger> yesterday, StreakInfo streakInfo,
                             Instant now, const Calendar& calendar, QWidget* parent)
    : QWidget(parent),
      update_(std::move(update)),
      yesterday_(std::move(yesterday)),
      streakInfo_(std::move(streakInfo)),
      now_(now),
      calendar_(calendar) {
    setFixedSize(widthPx, heightPx);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OstColor::sand25);
    setPalette(palette);

    // The scroll indicator lies over the trailing padding, which stays as wide as the leading one.
    scroll_ = new OverlayScrollArea(this);
    scroll_->setObjectName(QStringLiteral("dashboardScroll"));
    scroll_->setGeometry(0, 0, widthPx, heightPx);
    scroll_->viewport()->setAutoFillBackground(false);

    // The page is built without a parent; setWidget below makes the scroll area its owner.
    page_ = new PageColumn();
    page_->setObjectName(QStringLiteral("dashboardPage"));
    page_->setAutoFillBackground(false);
    // The margins are 22 on each side, 38 at the top and 18 at the bottom, with 12 between
    // sections.
    QVBoxLayout* column = vboxOn(page_, 12, QMargins(22, 38, 22, 18));
    column->addWidget(header());
    column->addWidget(heroRow());
    QWidget* timeline = DashboardSections::timelineCard(update_.todayLedger);
    column->addWidget(timeline);
    column->addWidget(DashboardSections::statRow(update_, yesterday_, streakInfo_));
    column->addWidget(DashboardSections::scaleCard(DashboardSections::currentKg(update_)));
    column->addWidget(DashboardTrends::trendsLocked());
    column->addWidget(footnote());
    // The trailing stretch takes up extra height whenever the page is taller than its sections.
    column->addStretch(1);
    // The page is handed over only once the column is complete, so the area sizes it with every
    // section in place.
    scroll_->setWidget(page_);
    // The window has no control to focus; its scroll keys move the page from the start, though the area is no
    // Tab stop.
    scroll_->setFocus(Qt::OtherFocusReason);
}

QString DashboardView::dateLine(Instant now, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(now);
    const std::chrono::weekday weekday{toSysDays(local.date)};
    // The month is clamped to 1 to 12 before it becomes an index, so monthNames is never read out
    // of range.
    const auto month = static_cast<std::size_t>(std::clamp(local.date.month, 1, 12) - 1);
    // The day of the month is not padded, while the hour and minute always take two digits.
    return qstr(fmt::format("{} {} {} \u00b7 {:02}:{:02}", weekdayNames[weekday.c_encoding()], monthNames[month],
                            local.date.day, local.hour, local.minute));
}

FillCircle::Inputs DashboardView::fatigueGauge(const EngineUpdate& update) {
    // Both gauges are built at the same gaugeSizePx from the fatigue state and the shown frame.
    return DayGauges::fatigue(update.fatigue, update.displayFrame(), gaugeSizePx);
}

FillCircle::Inputs DashboardView::budgetGauge(const EngineUpdate& update) {
    return DayGauges::budget(update.fatigue, update.displayFrame(), gaugeSizePx);
}

QString DashboardView::heroFigure(double kg) {
    return DayGauges::kgFigure(kg);
}

QWidget* DashboardView::header() {
    auto* header = new QWidget();
    header->setObjectName(QStringLiteral("header"));
    QHBoxLayout* row = hboxOn(header, 14);
    row->addWidget(dashLabel(qstr(Copy::dashTitle), OstFont::tracked(OstFont::sans(20, QFont::ExtraBold), -0.4),
                             OstColor::textStrong, header),
                   0, Qt::AlignVCenter);

    auto* pill = new DashSurface({OstColor::surfaceSubtle, std::nullopt, 1000, 1.0}, header);
    pill->setObjectName(QStringLiteral("segmentPill"));
    QHBoxLayout* segments = hboxOn(pill, 0, QMargins(3, 3, 3, 3));
    // Only Today is drawn as selected; the Trends item is a label on the pill and switches
    // nothing.
    auto* today = new SegmentItem(qstr(Copy::dashTabToday), true, pill);
    today->setObjectName(QStringLiteral("segmentToday"));
    auto* trends = new SegmentItem(qstr(Copy::dashTabTrends), false, pill);
    trends->setObjectName(QStringLiteral("segmentTrends"));
    segments->addWidget(today);
    segments->addWidget(trends);
    row->addWidget(pill, 0, Qt::AlignVCenter);
    row->addStretch(1);

    const QFont badgeFont = OstFont::tracked(OstFont::mono(10, QFont::Bold), 0.7);
    // The LIVE badge appears only while the run state is Monitoring, and sits just before the date
    // line.
    if (update_.runState.is<RunState::Monitoring>()) {
        auto* badge = new QWidget(header);
        badge->setObjectName(QStringLiteral("liveBadge"));
        QHBoxLayout* badgeRow = hboxOn(badge, 4);
        badgeRow->addWidget(new ColourDot(OstColor::brand500, 6, badge), 0, Qt::AlignVCenter);
        badgeRow->addWidget(dashLabel(QStringLiteral("LIVE"), badgeFont, OstColor::textBrand, badge), 0,
                            Qt::AlignVCenter);
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // The date reuses the badge font, so the badge and the date read as one line of mono caps.
    auto* date = dashLabel(dateLine(now_, calendar_), badgeFont, OstColor::textSubtle, header);
    date->setObjectName(QStringLiteral("dateLine"));
    row->addWidget(date, 0, Qt::AlignVCenter);
    return header;
}

QWidget* DashboardView::heroRow() {
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("heroRow"));
    QHBoxLayout* layout = hboxOn(row, 12);
    // Both cards get stretch 1 and top alignment, so they share the width equally and can differ
    // in height.
    layout->addWidget(heroCard(), 1, Qt::AlignTop);
    layout->addWidget(gaugesCard(), 1, Qt::AlignTop);
    return row;
}

QWidget* DashboardView::heroCard() {
    const auto& frame = update_.displayFrame();
    const DerivedFrame* known = frame ? frame->known() : nullptr;
    // When the frame is absent or unknown, the card holds only the two unknown texts on an inset
    // surface, with no figure and no pose.
    if (!known) {
        auto* card = new DashSurface({OstColor::surfaceInset, std::nullopt, 20, 1.0});
        card->setObjectName(QStringLiteral("heroUnknown"));
        QVBoxLayout* column = vboxOn(card, 4, QMargins(18, 26, 18, 26));
        column->addWidget(
            dashWrappingLabel(qstr(Copy::unknownTitle), OstFont::sans(16, QFont::Bold), OstColor::textStrong, card));
        column->addWidget(dashWrappingLabel(qstr(Copy::unknownFootnote), OstFont::mono(10.5, QFont::Normal),
                                            OstColor::textSubtle, card));
        return card;
    }

    // The card's background comes from the known frame's load zone, and the figure below uses the
    // same zone colour at full strength.
    auto* card = new DashSurface({OstColor::loadSoft(known->zone), std::nullopt, 20, 1.0});
    card->setObjectName(QStringLiteral("heroKnown"));
    QHBoxLayout* row = hboxOn(card, 16, QMargins(18, 14, 18, 14));
    auto* pose = new QLabel(card);
    pose->setObjectName(QStringLiteral("heroPose"));
    pose->setFixedSize(74, 84);
    // The pose image is rendered for the frame's tilt at the view's device pixel ratio, matching
    // the label's fixed size of 74 × 84.
    pose->setPixmap(QPixmap::fromImage(OstAsset::pose(known->tiltDeg, QSizeF(74, 84), devicePixelRatioF())));
    row->addWidget(pose, 0, Qt::AlignVCenter);

    auto* text = new QWidget(card);
    QVBoxLayout* column = vboxOn(text, 3);
    const QColor zoneColour = OstColor::load(known->zone);
    QWidget* figure = valueUnitRow(heroFigure(known->loadKg), OstFont::mono(38, QFont::Bold), zoneColour,
                                   QStringLiteral("kg"), OstFont::mono(16, QFont::DemiBold), zoneColour, 4, text);
    figure->setObjectName(QStringLiteral("heroFigure"));
    column->addWidget(figure);
    // The comparison starts with "≈", which the sans face lacks: the kit's label keeps the line at the face's own
    // height.
    auto* object = new StyledLabel(qstr(Copy::objectComparison(referenceObjectForKg(known->loadKg))),
                                   TextStyle{.font = OstFont::sans(14, QFont::Bold), .colour = OstColor::textStrong},
                                   text);
    object->setObjectName(QStringLiteral("heroObject"));
    column->addWidget(object);
    auto* tilt =
        dashWrappingLabel(qstr(Copy::forwardTilt(roundedInt(known->tiltDeg)) + " · " + std::string(Copy::dashRightNow)),
                          OstFont::mono(10.5, QFont::Normal), OstColor::textMuted, text);
    tilt->setObjectName(QStringLiteral("heroTilt"));
    column->addWidget(tilt);
    row->addWidget(text, 1, Qt::AlignVCenter);
    return card;
}

QWidget* DashboardView::gaugesCard() {
    auto* card = new DashSurface(DashSurface::card());
    card->setObjectName(QStringLiteral("gaugesCard"));
    QHBoxLayout* row = hboxOn(card, 0, QMargins(0, 14, 0, 14));

    auto* gauges = new QWidget(card);
    gauges->setObjectName(QStringLiteral("gauges"));
    // A fixed width of 260 lets the peak block, with stretch 1, take the rest of the card.
    gauges->setFixedWidth(260);
    // The two gauges, 28 apart, centred between flexible spaces of at least 12.
    QHBoxLayout* gaugeRow = hboxOn(gauges, 0);
    gaugeRow->addStretch(1);
    gaugeRow->addSpacing(12);
    auto* fatigue = new FillCircle(fatigueGauge(update_), gauges);
    fatigue->setObjectName(QStringLiteral("fatigueGauge"));
    gaugeRow->addWidget(fatigue, 0, Qt::AlignTop);
    gaugeRow->addSpacing(28);
    auto* budget = new FillCircle(budgetGauge(update_), gauges);
    budget->setObjectName(QStringLiteral("budgetGauge"));
    gaugeRow->addWidget(budget, 0, Qt::AlignTop);
    gaugeRow->addSpacing(12);
    gaugeRow->addStretch(1);
    row->addWidget(gauges, 0, Qt::AlignVCenter);

    auto* divider = new QWidget(card);
    divider->setObjectName(QStringLiteral("heroDivider"));
    // The divider is a 1 × 96 widget filled with sand150 through its palette, since
    // autoFillBackground is on.
    divider->setFixedSize(1, 96);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, OstColor::sand150);
    divider->setPalette(palette);
    row->addWidget(divider, 0, Qt::AlignVCenter);

    QWidget* peak = DashboardSections::peakBlock(update_.fatigue, calendar_);
    // The peak block is created unparented, so it is reparented to the card before it joins the
    // row.
    peak->setParent(card);
    row->addWidget(peak, 1, Qt::AlignVCenter);
    return card;
}

QWidget* DashboardView::footnote() {
    auto* note =
        dashWrappingLabel(qstr(Copy::dashboardFootnote), OstFont::sans(11, QFont::Normal), OstColor::textSubtle);
    note->setObjectName(QStringLiteral("footnote"));
    note->setContentsMargins(4, 0, 4, 0);
    return note;
}

}  // namespace ostrel
