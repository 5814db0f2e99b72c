/*
 * Turns an EngineUpdate or a RunState into plain look values for each part of the popover: the
 * face, the header badge, the hero and gauges, the state cards, the footer and the peek. Each
 * function reads only its arguments, and the countdown takes the current time as a parameter.
 * Equal inputs therefore give equal looks, which the widgets compare so they can skip repainting.
 * stateCard() picks a card, cardWords() supplies its words, and card() adds the extras a card
 * needs.
 */
#include "Popover/PopoverLooks.hpp"

#include <algorithm>
#include <cmath>

#include "Copy/Copy.hpp"
#include "DesignSystem/DayGauges.hpp"
#include "DesignSystem/OstColor.hpp"
#include "Foundation/Numbers.hpp"
#include "Foundation/Result.hpp"
#include "Popover/PopoverPresentation.hpp"

namespace ostrel {
namespace {

std::string upper(std::string_view text) {
    // Upper-cases through QString so that letters beyond ASCII are converted too, then returns the
    // result as UTF-8.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

int roundedOrZero(double value) {
    // When checkedRound gives no value, 0 is shown instead.
    return checkedRound<int>(value).value_or(0);
}

const DerivedFrame* shownKnown(const EngineUpdate& update) {
    const auto& frame = update.displayFrame();
    // Null both when there is no display frame and when known() gives none; callers treat either
    // case as unknown.
    return frame ? frame->known() : nullptr;
}

// The words of each card; what else a card shows (its tint, a status line, progress, a button) follows them.
struct CardWords {
    std::string_view title;
    std::string_view body;
    std::optional<std::string_view> cta;
    std::optional<std::string_view> footnote;
};

CardWords cardWords(PopoverLooks::StateCard card) {
    using Card = PopoverLooks::StateCard;
    switch (card) {
        case Card::away:
            return {Copy::awayTitle, Copy::awayBody, std::nullopt, Copy::awayFootnote};
        case Card::cameraBusy:
            return {Copy::cameraInUseGeneric, Copy::cameraBusyBody, Copy::cameraBusyCTA, Copy::cameraBusyFootnote};
        case Card::lid:
            return {Copy::clamshellTitle, Copy::clamshellBody, Copy::clamshellCTA, Copy::clamshellIPhoneSoon};
        case Card::bursts:
            return {Copy::lowPowerTitle, Copy::lowPowerBody, std::nullopt, Copy::lowPowerFootnote};
        case Card::collecting:
            return {Copy::collectingTitle, Copy::uncalibratedBody, Copy::collectingCTA, std::nullopt};
        case Card::setUp:
            return {Copy::uncalibratedTitle, Copy::uncalibratedBody, std::nullopt, Copy::uncalibratedFootnote};
        case Card::starting:
            return {Copy::startingTitle, Copy::startingBody, std::nullopt, std::nullopt};
        case Card::fallback:
            break;
    }
    // Reached through fallback's break and by any value outside the listed cases.
    return {Copy::unknownTitle, Copy::unknownBody, std::nullopt, std::nullopt};
}

}  // namespace

PopoverFace PopoverLooks::face(const EngineUpdate& update) {
    const RunState& state = update.runState;
    if (state.is<RunState::Monitoring>()) return PopoverFace::main;
    // Only the presence of a display frame is checked here, so a low-power frame that is not known
    // still picks the main face, which then has no hero.
    if (state.is<RunState::LowPower>()) return update.displayFrame() ? PopoverFace::main : PopoverFace::stateCard;
    if (state.is<RunState::Paused>()) return PopoverFace::paused;
    return PopoverFace::stateCard;
}

std::optional<std::string_view> PopoverLooks::stateLabel(const RunState& state) {
    // The typed lambdas are not templates, so overload resolution prefers them over the generic
    // catch-all for their own alternatives.
    return std::visit(
        overloaded{
            [](const RunState::Away&) -> std::optional<std::string_view> { return Copy::awayBadge; },
            [](const RunState::Paused&) -> std::optional<std::string_view> { return Copy::pausedBadge; },
            [](const RunState::Unavailable&) -> std::optional<std::string_view> { return Copy::cameraBusyBadge; },
            [](const RunState::Uncalibrated&) -> std::optional<std::string_view> { return Copy::uncalibratedBadge; },
            [](const RunState::Clamshell&) -> std::optional<std::string_view> { return Copy::clamshellBadge; },
            [](const RunState::LowPower&) -> std::optional<std::string_view> { return Copy::lowPowerBadge; },
            [](const auto&) -> std::optional<std::string_view> { return std::nullopt; },
        },
        state.value);
}

bool PopoverLooks::isLive(const EngineUpdate& update) {
    // Monitoring without a known frame is not live. badge() then falls back to the unclear word,
    // because stateLabel gives nothing for monitoring.
    return update.runState.is<RunState::Monitoring>() && shownKnown(update) != nullptr;
}

PopoverLooks::BadgeLook PopoverLooks::badge(const EngineUpdate& update) {
    if (isLive(update)) {
        return {upper(Copy::liveBadge), true, OstColor::brand500, OstColor::textBrand, true};
    }
    return {upper(stateLabel(update.runState).value_or(Copy::unclearBadge)), false, OstColor::stone500,
            OstColor::textMuted, false};
}

PopoverLooks::BadgeLook PopoverLooks::startingBadge() {
    return {upper(Copy::startingBadge), false, OstColor::stone500, OstColor::textMuted, false};
}

PopoverLooks::MainLook PopoverLooks::mainFace(const EngineUpdate& update) {
    // Both gauges are built from the fatigue and the display frame, even when no hero is shown.
    MainLook look{.hero = std::nullopt,
                  .fatigue = DayGauges::fatigue(update.fatigue, update.displayFrame(), gaugeSizePx),
                  .budget = DayGauges::budget(update.fatigue, update.displayFrame(), gaugeSizePx),
                  .bottomLine = std::string(Copy::unknownFootnote),
                  .teaser = false};
    const DerivedFrame* frame = shownKnown(update);
    // With no known frame, the hero stays empty and the bottom line keeps the unknown footnote.
    if (!frame) return look;
    const QColor zoneColour = OstColor::load(frame->zone);
    // The unit is drawn in the zone colour at 75 % opacity. The tilt is rounded to whole degrees
    // for its line but kept exact for the pose image.
    look.hero = HeroLook{.number = DayGauges::kgFigure(frame->loadKg).toStdString(),
                         .zoneColour = zoneColour,
                         .unitColour = withOpacity(zoneColour, 0.75),
                         .fill = OstColor::loadSoft(frame->zone),
                         .objectLine = Copy::objectComparison(referenceObjectForKg(frame->loadKg)),
                         .tiltLine = Copy::forwardTilt(roundedOrZero(frame->tiltDeg)),
                         .tiltDeg = frame->tiltDeg,
                         .autoBadge = update.baselineSource == BaselineSource::auto_};
    look.bottomLine = PopoverPresentation::statsLine(update.todayLedger);
    look.teaser = frame->zone == Zone::watch;
    return look;
}

PopoverLooks::StateCard PopoverLooks::stateCard(const RunState& state, const EngineUpdate* update) {
    return std::visit(overloaded{
                          [](const RunState::Away&) { return StateCard::away; },
                          [](const RunState::Unavailable&) { return StateCard::cameraBusy; },
                          [](const RunState::Clamshell&) { return StateCard::lid; },
                          [](const RunState::LowPower&) { return StateCard::bursts; },
                          [update](const RunState::Uncalibrated&) {
                              // A null update, or one with no automatic progress, gives the set-up
                              // card.
                              return update && update->autoProgress ? StateCard::collecting : StateCard::setUp;
                          },
                          [](const auto&) { return StateCard::fallback; },
                      },
                      state.value);
}

std::optional<std::string> PopoverLooks::easingLine(const EngineUpdate* update) {
    // Written as !(x > 0) so that a NaN fatigue is rejected along with 0 and below.
    if (!update || !(update->fatigue.fatigue > 0)) return std::nullopt;
    const auto n = checkedRound<int>(update->fatigue.fatigue);
    // This guard keeps n + 4 from overflowing. For example, a fatigue of 41.6 rounds to 42 and
    // gives awayEasing(46, 42).
    if (!n || *n > std::numeric_limits<int>::max() - 4) return std::nullopt;
    return Copy::awayEasing(*n + 4, *n);
}

std::optional<std::string> PopoverLooks::countdownLine(const EngineUpdate* update, Instant now) {
    if (!update || !update->nextBurstAt) return std::nullopt;
    // Rounded to whole seconds, then floored at 0: a burst 12.6 s ahead reads 13 s, and one 3 s
    // past reads 0 s.
    const int seconds = std::max(0, clampedTrunc<int>(std::round(secondsBetween(now, *update->nextBurstAt))));
    return Copy::lowPowerCountdown(seconds);
}

PopoverLooks::CardLook PopoverLooks::card(const RunState& state, const EngineUpdate* update, Instant now) {
    CardLook look;
    look.card = stateCard(state, update);
    const CardWords words = cardWords(look.card);
    look.title = words.title;
    look.body = words.body;
    // The CTA and the footnote are copied only when the card's words have them; otherwise these
    // fields stay empty.
    if (words.cta) look.cta = *words.cta;
    if (words.footnote) look.footnote = *words.footnote;
    look.tint = OstColor::surfaceInset;
    // Each card not given a route below keeps CtaRoute::recalibrate.
    switch (look.card) {
        case StateCard::away:
            if (auto line = easingLine(update)) {
                look.status = StatusLine{"leaf", QFont::DemiBold, OstColor::textBrand, std::move(*line)};
            }
            break;
        case StateCard::bursts:
            if (auto line = countdownLine(update, now)) {
                look.status = StatusLine{"battery.25percent", QFont::Normal, OstColor::sun500, std::move(*line)};
            }
            break;
        case StateCard::collecting: {
            // The dereference holds because stateCard picks collecting only when the update and
            // its autoProgress are both present.
            const AutoBaselineProgress& progress = *update->autoProgress;
            look.tint = OstColor::brand50;
            // The shown count is capped at the total, so 7 qualified windows of 5 required read as
            // 5 of 5.
            look.progress =
                Progress{std::min(progress.qualifiedWindows, progress.requiredWindows), progress.requiredWindows};
            break;
        }
        case StateCard::setUp: {
            look.tint = OstColor::brand50;
            QString label =
                QString::fromUtf8(Copy::recalibrate.data(), static_cast<qsizetype>(Copy::recalibrate.size()));
            // The button reuses the recalibrate copy with that word swapped; copy that lacks the
            // word passes through unchanged.
            label.replace(QStringLiteral("Recalibrate"), QStringLiteral("Calibrate"));
            look.button = label.toStdString();
            break;
        }
        case StateCard::cameraBusy:
        case StateCard::lid:
            // Another camera is chosen in Settings.
            look.ctaRoute = CtaRoute::cameraSettings;
            break;
        case StateCard::fallback:
        case StateCard::starting:
            break;
    }
    return look;
}

// Built without a state, so it carries only the title, the body and the inset tint.
PopoverLooks::CardLook PopoverLooks::startingCard() {
    const CardWords words = cardWords(StateCard::starting);
    CardLook look;
    look.card = StateCard::starting;
    look.title = words.title;
    look.body = words.body;
    look.tint = OstColor::surfaceInset;
    return look;
}

PopoverLooks::FooterLook PopoverLooks::footer(std::optional<ContextMismatch> hint) {
    // Without a hint, the border is the brand colour at zero opacity; with a hint, the border is
    // at 45 % and the capsule takes the brand fill and text colour.
    if (!hint) return {std::nullopt, OstColor::textStrong, OstColor::btnSoftBg, withOpacity(OstColor::brand500, 0)};
    return {Copy::contextHintLine(*hint), OstColor::textBrand, OstColor::brand50,
            withOpacity(OstColor::brand500, 0.45)};
}

bool PopoverLooks::peekIsOff(const RunState& state) {
    return state.is<RunState::Paused>() || state.is<RunState::Unavailable>();
}

std::optional<PopoverLooks::PeekReading> PopoverLooks::peekReading(const EngineUpdate& update) {
    const DerivedFrame* frame = shownKnown(update);
    if (!frame) return std::nullopt;
    // Uses the same kilogram figure and object comparison as the main face's hero, with the tilt
    // rounded and the frame's confidence added.
    return PeekReading{DayGauges::kgFigure(frame->loadKg).toStdString(),
                       Copy::objectComparison(referenceObjectForKg(frame->loadKg)),
                       Copy::peekTiltConf(roundedOrZero(frame->tiltDeg), frame->confidence)};
}

}  // namespace ostrel
