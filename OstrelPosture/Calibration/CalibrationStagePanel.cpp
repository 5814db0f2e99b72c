/*
 * Builds the baseline-hold panel once from Values, then changes only the headline, countdown,
 * failure name and stage picture in place. The constructor stacks title, lead, a work row of tips
 * beside a fixed-size DarkStage, and a footnote row. The stage carries three layers: the FillSlot
 * picture, a centred countdown block, and a hold-still caption at the bottom. The constructor ends
 * with showHold, so the labels it leaves empty are filled the same way later updates fill them.
 * FillSlot compares the picture it is asked for, so repeated showHold calls with the same preview
 * session keep the existing camera host.
 */
#include "Calibration/CalibrationStagePanel.hpp"

#include <fmt/format.h>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Calibration/CalibrationParts.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/DashedFigureGuide.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shadow.hpp"
#include "Foundation/RawNames.hpp"
#include "Popover/PreviewHost.hpp"

namespace ostrel {

namespace {

using namespace CalibrationParts;

// Black at 0.6 opacity, blur radius 3, no offset; applied to both captions drawn over the stage
// picture.
const ShadowStyle overlayShadow{.colour = Qt::black, .opacity = 0.6, .radiusPx = 3, .offsetPx = {}};

QWidget* tipRow(const CalibrationStagePanel::Tip& tip) {
    auto* bullet = dot(OstColor::brand500, 6);
    auto* bulletBox = new QWidget;
    auto* bulletLayout = new QVBoxLayout(bulletBox);
    // The 5 px top margin and the stretch below keep the 6 px bullet level with the tip's title
    // line instead of centring it on the whole tip.
    bulletLayout->setContentsMargins(0, 5, 0, 0);
    bulletLayout->addWidget(bullet);
    bulletLayout->addStretch();

    auto* texts = new QWidget;
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    textLayout->addWidget(text(tip.title, OstFont::sans(13, QFont::Bold), OstColor::textStrong, Qt::AlignLeft));
    textLayout->addWidget(text(tip.body, OstFont::sans(12, QFont::Normal), OstColor::stone600, Qt::AlignLeft));

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(bulletBox, 0, Qt::AlignTop);
    // Stretch 1 gives the texts whatever the 200 px column leaves after the bullet and the 8 px
    // gap.
    layout->addWidget(texts, 1, Qt::AlignTop);
    return row;
}

// The number label is passed in rather than made here, so the panel keeps a pointer to it for
// showHold.
QWidget* countdownBlock(StyledLabel* number) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("stage-countdown-block"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    number->setObjectName(QStringLiteral("stage-countdown"));
    layout->addWidget(number, 0, Qt::AlignHCenter);
    layout->addWidget(text(Copy::ob5SecondsLeft, OstFont::tracked(OstFont::mono(9, QFont::DemiBold), 0.7),
                           faded(OstColor::sand50, 0.85), Qt::AlignHCenter, false),
                      0, Qt::AlignHCenter);
    applyShadow(*block, overlayShadow);
    return block;
}

}  // namespace

// Returns fresh copies in the order tip 1, 2, 3; callers own and may change the vector.
std::vector<CalibrationStagePanel::Tip> CalibrationStagePanel::holdTips() {
    return {{std::string(Copy::ob5Tip1Title), std::string(Copy::ob5Tip1Body)},
            {std::string(Copy::ob5Tip2Title), std::string(Copy::ob5Tip2Body)},
            {std::string(Copy::ob5Tip3Title), std::string(Copy::ob5Tip3Body)}};
}

CalibrationStagePanel::CalibrationStagePanel(const Values& values, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calibration-stage-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    title_ = heading(values.title, 24);
    title_->setObjectName(QStringLiteral("stage-title"));
    layout->addWidget(title_);
    layout->addWidget(centred(lead(values.bodyText)));

    // Work row: tips beside the stage.
    auto* tips = new QWidget;
    tips->setFixedWidth(tipColumnWidthPx);
    auto* tipLayout = new QVBoxLayout(tips);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    tipLayout->setSpacing(14);
    for (const Tip& tip : values.tips) tipLayout->addWidget(tipRow(tip));
    tipLayout->addStretch();

    auto* stage = new DarkStage;
    stage->setObjectName(QStringLiteral("stage"));
    // A fixed 250 x 230 size, so the stage never shrinks on a crowded page.
    stage->setFixedSize(stageWidthPx, stageHeightPx);
    picture_ = new FillSlot;
    stage->addLayer(picture_);
    // Starts empty; the showHold call at the end of the constructor writes the first number.
    countdown_ = text("", OstFont::mono(30, QFont::Bold), OstColor::sand50, Qt::AlignHCenter, false);
    // The countdown sits at the stage's centre, over the picture added just before it.
    stage->addLayer(countdownBlock(countdown_), Qt::AlignCenter);
    auto* hold = text(Copy::ob5HoldStill, OstFont::tracked(OstFont::mono(9, QFont::DemiBold), 0.7),
                      faded(OstColor::sand50, 0.85), Qt::AlignHCenter, false);
    auto* holdBox = new QWidget;
    auto* holdLayout = new QVBoxLayout(holdBox);
    // The 12 px bottom margin lifts the caption off the stage's bottom edge.
    holdLayout->setContentsMargins(0, 0, 0, 12);
    holdLayout->addWidget(hold);
    applyShadow(*holdBox, overlayShadow);
    stage->addLayer(holdBox, Qt::AlignHCenter | Qt::AlignBottom);

    auto* work = new QWidget;
    auto* workLayout = new QHBoxLayout(work);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(24);
    workLayout->addWidget(tips, 0, Qt::AlignTop);
    workLayout->addWidget(stage, 0, Qt::AlignTop);
    // The work row keeps its natural width (200 + 24 + 250 px) and is centred in the panel.
    layout->addWidget(work, 0, Qt::AlignHCenter);

    // Footnote row, with the last failure's case name.
    auto* footnote = new QWidget;
    auto* footLayout = new QHBoxLayout(footnote);
    footLayout->setContentsMargins(0, 0, 0, 0);
    footLayout->setSpacing(8);
    footLayout->addWidget(dot(OstColor::brand500, 6), 0, Qt::AlignVCenter);
    footLayout->addWidget(text(Copy::ob5Restart, OstFont::caption(), OstColor::textMuted, Qt::AlignLeft, false));
    // Created empty; showHold sets both its text and its visibility.
    failure_ = text("", OstFont::mono(10, QFont::DemiBold), OstColor::clay500, Qt::AlignLeft, false);
    failure_->setObjectName(QStringLiteral("stage-failure"));
    footLayout->addWidget(failure_);
    layout->addWidget(footnote, 0, Qt::AlignHCenter);
    // The trailing stretch keeps all rows at the top when the panel gets more height than it
    // needs.
    layout->addStretch();
    showHold(values.countdown, values.failure, values.preview);
}

void CalibrationStagePanel::showTitle(std::string_view title) {
    title_->setText(qstr(title));
}

void CalibrationStagePanel::showHold(int countdown, std::optional<CalibrationFailure> failure,
                                     const std::shared_ptr<PreviewSession>& preview) {
    countdown_->setText(qstr(fmt::format("{}", countdown)));
    // Without a failure the label is cleared and hidden, so the footnote row shows only the dot
    // and the restart note. Otherwise it shows the failure's raw case name.
    failure_->setText(failure ? qstr(rawValue(*failure)) : QString());
    failure_->setVisible(failure.has_value());
    // The picture's key is the session's raw pointer, or the dashed figure when there is no
    // session. A different session rebuilds the host; the same session keeps it.
    const StagePicture picture = preview ? StagePicture(preview.get()) : StillPicture::figureGuide;
    // Capturing `preview` by reference holds because showPicture calls the builder at once, before
    // showHold returns.
    picture_->showPicture(picture, [&]() -> QWidget* {
        if (!preview) return new DashedFigureGuide;
        // The host is given the stage's corner radius of 16 and a shared reference to the session.
        auto* host = new PreviewHost(preview, DarkStage::radiusPx);
        host->setObjectName(QStringLiteral("preview-host"));
        return host;
    });
}

}  // namespace ostrel
