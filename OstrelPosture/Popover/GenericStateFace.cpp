/*
 * Builds a state card from a PopoverLooks::CardLook and refreshes it from later updates. The state
 * constructor computes the look through PopoverLooks::card, delegates the building to the look
 * constructor, then calls apply to give the status line and progress their first values. Which
 * optional widgets exist is fixed at construction from that first look. apply only changes the
 * status line's visibility and text and the progress figures, so another card needs a new face.
 */
#include "Popover/GenericStateFace.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Popover/PopoverWidgets.hpp"

namespace ostrel {

// PopoverLooks::card runs twice here: once for the build, and again inside apply, whose result
// replaces look_.
GenericStateFace::GenericStateFace(const RunState& runState, const EngineUpdate* update, Instant now, Actions actions,
                                   QWidget* parent)
    : GenericStateFace(PopoverLooks::card(runState, update, now), std::move(actions), parent) {
    apply(runState, update, now);
}

GenericStateFace::GenericStateFace(PopoverLooks::CardLook look, Actions actions, QWidget* parent)
    : QWidget(parent), look_(std::move(look)) {
    setObjectName(QStringLiteral("stateFace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* block = new Card(SurfaceStyle{.fill = look_.tint, .radiusPx = 24}, QMargins(16, 16, 16, 16), this);
    block->setObjectName(QStringLiteral("stateCard"));
    block->content()->setSpacing(8);
    auto* title = popoverLabel(look_.title, OstFont::sans(18, QFont::Bold), OstColor::textStrong, true);
    title->setObjectName(QStringLiteral("stateTitle"));
    block->add(title);
    auto* body = popoverLabel(look_.body, OstFont::body(), OstColor::textBody, true);
    body->setObjectName(QStringLiteral("stateBody"));
    block->add(body);
    column->addWidget(block);

    // The status line exists on the cards that can have one; whether it shows follows each update.
    if (look_.card == PopoverLooks::StateCard::away || look_.card == PopoverLooks::StateCard::bursts) {
        const bool away = look_.card == PopoverLooks::StateCard::away;
        const QColor colour = away ? OstColor::textBrand : OstColor::sun500;
        auto* icon = new SymbolView(away ? "leaf" : "battery.25percent", 11, away ? QFont::DemiBold : QFont::Normal,
                                    colour);
        // The text starts empty. Its words come only from apply, which the look-only constructor
        // never calls.
        auto* text = popoverLabel({}, OstFont::mono(11.5, QFont::DemiBold), colour, true, Qt::AlignHCenter);
        text->setObjectName(QStringLiteral("statusText"));
        status_ = new IconTextRow(icon, text, 5, this);
        status_->setObjectName(QStringLiteral("statusLine"));
        column->addWidget(status_);
    }
    // The progress line exists only when the build-time look has progress; its figures are set
    // later by apply.
    if (look_.progress) {
        progress_ = new ProgressLine(OstColor::brand500, this);
        progress_->setObjectName(QStringLiteral("progress"));
        column->addWidget(progress_);
    }
    if (look_.cta) {
        auto* content = new QHBoxLayout;
        content->setContentsMargins(0, 0, 0, 0);
        auto* cta = new PlainButton(qstr(*look_.cta), content, this);
        cta->setObjectName(QStringLiteral("cta"));
        cta->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* text = popoverLabel(*look_.cta, OstFont::bodySm(), OstColor::textLink, false, Qt::AlignHCenter, cta);
        text->setObjectName(QStringLiteral("ctaText"));
        content->addWidget(text, 1);
        // The link's handler is chosen once. The camera-settings route takes onCameraSettings by
        // move; any other route copies onRecalibrate, because the set-up button below still moves
        // it afterwards.
        std::function<void()> action = look_.ctaRoute == PopoverLooks::CtaRoute::cameraSettings
                                           ? std::move(actions.onCameraSettings)
                                           : actions.onRecalibrate;
        connect(cta, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        column->addWidget(cta);
    }
    if (look_.button) {
        auto* button = new OstPrimaryButton(qstr(*look_.button), this);
        button->setObjectName(QStringLiteral("setUpButton"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The link above already took its copy, so moving onRecalibrate here leaves the link's
        // handler intact.
        connect(button, &QAbstractButton::clicked, this,
                [onRecalibrate = std::move(actions.onRecalibrate)] { onRecalibrate(); });
        column->addWidget(button);
    }
    if (look_.footnote) {
        column->addWidget(popoverFootnote(*look_.footnote, this));
    }
}

void GenericStateFace::apply(const RunState& runState, const EngineUpdate* update, Instant now) {
    look_ = PopoverLooks::card(runState, update, now);
    // status_ is null on every card other than away and bursts, which skips this part. When the
    // new look has no status, the line is hidden but keeps its last text.
    if (status_) {
        status_->setVisible(look_.status.has_value());
        if (look_.status) status_->setText(qstr(look_.status->text));
    }
    // Progress changes only when the bar exists and the new look carries progress; otherwise the
    // bar keeps its previous values.
    if (progress_ && look_.progress) progress_->setProgress(look_.progress->value, look_.progress->total);
}

}  // namespace ostrel
