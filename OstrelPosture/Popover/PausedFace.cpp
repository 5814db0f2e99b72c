/*
 * Builds the paused page: an inset card whose title says until when the pause runs, a fixed body,
 * two equal-width buttons for resuming now and for pausing until tomorrow, and a centred footnote.
 * The calendar passed in is kept in calendar_, and both the constructor and apply format the title
 * with it. apply changes only the title; everything else stays as built.
 */
#include "Popover/PausedFace.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Copy/Copy.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Popover/PopoverPresentation.hpp"
#include "Popover/PopoverWidgets.hpp"

namespace ostrel {

PausedFace::PausedFace(const PauseEnd& until, std::function<void()> onResume, std::function<void()> onPauseTomorrow,
                       const Calendar& calendar, QWidget* parent)
    : QWidget(parent), calendar_(calendar) {
    setObjectName(QStringLiteral("pausedFace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* card = new Card(SurfaceStyle{.fill = OstColor::surfaceInset, .radiusPx = 24}, QMargins(16, 16, 16, 16), this);
    card->setObjectName(QStringLiteral("pauseCard"));
    card->content()->setSpacing(8);
    // pausedUntilText turns the PauseEnd into the title's wording using the calendar; apply calls
    // it the same way for a later end.
    title_ = popoverLabel(PopoverPresentation::pausedUntilText(until, calendar_), OstFont::sans(18, QFont::Bold),
                          OstColor::textStrong, true);
    title_->setObjectName(QStringLiteral("pauseTitle"));
    card->add(title_);
    card->add(popoverLabel(Copy::pausedBody, OstFont::body(), OstColor::textBody, true));
    column->addWidget(card);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto* resume = new OstPrimaryButton(qstr(Copy::pausedResumeNow), this);
    resume->setObjectName(QStringLiteral("resumeButton"));
    // The tomorrow button is a soft pill. Pressing changes only its fill, since both foregrounds
    // match. opacityPressed 1.0 keeps it fully opaque while pressed.
    auto* tomorrow = new OstPillButton(qstr(Copy::pausedUntilTomorrow),
                                       PillButtonStyle{.insetPx = 20,
                                                       .fill = OstColor::btnSoftBg,
                                                       .fillPressed = OstColor::btnSoftBgHover,
                                                       .foreground = OstColor::textStrong,
                                                       .foregroundPressed = OstColor::textStrong,
                                                       .opacityPressed = 1.0},
                                       this);
    tomorrow->setObjectName(QStringLiteral("tomorrowButton"));
    // The primary button is used through its OstPillButton base so both share one loop. The
    // Expanding policy and stretch factor 1 split the row evenly between the two.
    for (OstPillButton* button : {static_cast<OstPillButton*>(resume), tomorrow}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    connect(resume, &QAbstractButton::clicked, this, [onResume = std::move(onResume)] { onResume(); });
    connect(tomorrow, &QAbstractButton::clicked, this,
            [onPauseTomorrow = std::move(onPauseTomorrow)] { onPauseTomorrow(); });
    column->addLayout(buttons);

    column->addWidget(popoverLabel(Copy::pausedFootnote, OstFont::mono(10.5, QFont::Normal), OstColor::textSubtle, true,
                                   Qt::AlignHCenter, this));
}

void PausedFace::apply(const PauseEnd& until) {
    // Only the title follows a new pause end; the buttons and their handlers stay bound to the
    // callbacks given at construction.
    title_->setText(qstr(PopoverPresentation::pausedUntilText(until, calendar_)));
}

}  // namespace ostrel
