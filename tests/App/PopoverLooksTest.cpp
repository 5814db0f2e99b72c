/*
 * Tests PopoverLooks, the functions that turn an EngineUpdate into what the popover shows: the
 * face, the badge, the hero card, the two gauges, the state card, the easing and countdown lines,
 * the footer and the peek reading. The update carries the run state, live and held frames, fatigue
 * figures, baseline source, next burst time and auto-baseline progress. Each test builds updates
 * with the popoverUpdate, knownFrame and unknownFrame helpers and compares the returned look
 * structs field by field. Where a frame decides the look, a held frame takes precedence over the
 * live one.
 */
#include "Popover/PopoverLooks.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "DesignSystem/DayGauges.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstColor.hpp"
#include "PopoverUpdates.hpp"

namespace ostrel {
namespace {

using test::knownFrame;
using test::popoverUpdate;
using test::unknownFrame;
using Looks = PopoverLooks;

RunState monitoring() {
    return RunState{RunState::Monitoring{}};
}

// Every run state, named for the traces.
std::vector<std::pair<std::string, RunState>> everyRunState() {
    return {
        {"away", RunState{RunState::Away{test::popoverT0()}}},
        {"paused", RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}}},
        {"in use", RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{"Zoom"}}}}},
        {"denied", RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::PermissionDenied{}}}}},
        {"no camera", RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}}},
        {"uncalibrated", RunState{RunState::Uncalibrated{}}},
        {"monitoring", monitoring()},
        {"clamshell", RunState{RunState::Clamshell{}}},
        {"locked", RunState{RunState::ScreenLocked{}}},
        {"low power", RunState{RunState::LowPower{}}},
        {"relief", RunState{RunState::ReliefSession{}}},
    };
}

TEST(PopoverLooksTest, FaceFooterAndBadgeFollowTheRunStateAndTheShownFrame) {
    struct Frames {
        std::string name;
        std::optional<PostureFrame> frame;
        std::optional<PostureFrame> held;
        bool known;  // the shown frame
        bool present;
    };
    // known describes the shown frame, which is the held one when there is one. A held unknown
    // frame over a known live one counts as unknown, and the reverse counts as known. present is
    // false only when neither frame exists.
    const Frames frames[] = {
        {"none", std::nullopt, std::nullopt, false, false},
        {"good", knownFrame(2, 6.3, Zone::good), std::nullopt, true, true},
        {"watch", knownFrame(23, 15.2, Zone::watch), std::nullopt, true, true},
        {"heavy", knownFrame(46, 24.6, Zone::heavy), std::nullopt, true, true},
        {"unknown", unknownFrame(), std::nullopt, false, true},
        {"held unknown over known", knownFrame(23, 15.2, Zone::watch), unknownFrame(), false, true},
        {"held known over unknown", unknownFrame(), knownFrame(23, 15.2, Zone::watch), true, true},
    };
    // Badge text when the badge is not live. All three unavailable reasons share one label, and
    // monitoring without a known frame reads the same as a locked screen.
    const std::map<std::string, std::string> labels{
        {"away", "AWAY"},
        {"paused", "PAUSED"},
        {"in use", "CAMERA BUSY"},
        {"denied", "CAMERA BUSY"},
        {"no camera", "CAMERA BUSY"},
        {"uncalibrated", "NOT SET UP"},
        {"monitoring", "UNCLEAR"},
        {"clamshell", "LID CLOSED"},
        {"locked", "UNCLEAR"},
        {"low power", "SAVING POWER"},
        {"relief", "UNCLEAR"},
    };
    for (const auto& [stateName, state] : everyRunState()) {
        for (const Frames& f : frames) {
            SCOPED_TRACE(stateName + " / " + f.name);
            EngineUpdate update = popoverUpdate(state, f.frame);
            update.heldFrame = f.held;

            PopoverFace face = PopoverFace::stateCard;
            // Low power keeps the main face while any frame, even an unknown or held one, is there
            // to show. Without one it falls back to the state card.
            if (stateName == "monitoring" || (stateName == "low power" && f.present)) face = PopoverFace::main;
            if (stateName == "paused") face = PopoverFace::paused;
            EXPECT_EQ(Looks::face(update), face);
            EXPECT_EQ(Looks::hasFooter(Looks::face(update)), face == PopoverFace::main);

            // The badge is live only while monitoring with a known shown frame. Every other pair
            // in the table takes the grey dot, muted text, no chevron and the state's label.
            const bool live = stateName == "monitoring" && f.known;
            const Looks::BadgeLook badge = Looks::badge(update);
            EXPECT_EQ(badge.text, live ? "LIVE" : labels.at(stateName));
            EXPECT_EQ(badge.live, live);
            EXPECT_EQ(badge.dot, live ? OstColor::brand500 : OstColor::stone500);
            EXPECT_EQ(badge.textColour, live ? OstColor::textBrand : OstColor::textMuted);
            EXPECT_EQ(badge.chevron, live);
        }
    }
}

TEST(PopoverLooksTest, HeroReadsKilogramsObjectAndTiltAtTheBandEdges) {
    struct Case {
        double kg;
        double tiltDeg;
        std::string number;
        std::string object;
        std::string tilt;
        std::optional<std::string> pose;
    };
    // The object line changes at 8.5 kg on the unrounded weight, so 8.49 shows as 8.5 but still
    // reads as a bowling ball. Below 10 the figure keeps one decimal and drops a trailing zero
    // (9.0 gives 9). 9.96 rounds up to 10, and from there whole numbers are shown. Tilt rounds
    // half away from zero, so 12.5 gives 13. The pose art steps in fives up to pose_25, so 12.4
    // picks pose_10 and 12.5 picks pose_15.
    const Case cases[] = {
        {7.25, 0, "7.3", "≈ a bowling ball", "0° forward tilt", "pose_00"},
        {8.49, 12.5, "8.5", "≈ a bowling ball", "13° forward tilt", "pose_15"},
        {8.5, 12.4, "8.5", "≈ a watermelon", "12° forward tilt", "pose_10"},
        {9.0, 40, "9", "≈ a watermelon", "40° forward tilt", "pose_25"},
        {9.96, 2.4, "10", "≈ a watermelon", "2° forward tilt", "pose_00"},
        {12.4, 2.5, "12", "≈ a watermelon", "3° forward tilt", "pose_05"},
        {16.0, 20, "16", "≈ a water-cooler jug", "20° forward tilt", "pose_20"},
        {22.0, 46, "22", "≈ a 7-year-old child", "46° forward tilt", "pose_25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kg);
        const auto hero = Looks::mainFace(popoverUpdate(monitoring(), knownFrame(c.tiltDeg, c.kg, Zone::watch))).hero;
        ASSERT_TRUE(hero);
        EXPECT_EQ(hero->number, c.number);
        EXPECT_EQ(hero->objectLine, c.object);
        EXPECT_EQ(hero->tiltLine, c.tilt);
        EXPECT_EQ(OstAsset::poseName(hero->tiltDeg), c.pose);
    }
}

TEST(PopoverLooksTest, HeroColoursTeaserAndAutoPillFollowZoneAndBaseline) {
    struct Case {
        Zone zone;
        QColor colour;
        QColor soft;
        bool teaser;
    };
    // The hero colours come from the zone alone, and the teaser shows only in the watch zone.
    const Case cases[] = {
        {Zone::good, OstColor::loadLow, OstColor::loadLowSoft, false},
        {Zone::watch, OstColor::loadMid, OstColor::loadMidSoft, true},
        {Zone::heavy, OstColor::loadHigh, OstColor::loadHighSoft, false},
    };
    for (const Case& c : cases) {
        EngineUpdate update = popoverUpdate(monitoring(), knownFrame(20, 15, c.zone));
        // No source, an explicit one and an automatic one: only auto_ raises the auto badge.
        for (const auto source : {std::optional<BaselineSource>{}, std::optional{BaselineSource::explicit_},
                                  std::optional{BaselineSource::auto_}}) {
            update.baselineSource = source;
            const Looks::MainLook look = Looks::mainFace(update);
            ASSERT_TRUE(look.hero);
            EXPECT_EQ(look.hero->zoneColour, c.colour);
            EXPECT_EQ(look.hero->unitColour, withOpacity(c.colour, 0.75));
            EXPECT_EQ(look.hero->fill, c.soft);
            EXPECT_EQ(look.hero->autoBadge, source == BaselineSource::auto_);
            EXPECT_EQ(look.teaser, c.teaser);
            // The stats line stays the same for every zone and source.
            EXPECT_EQ(look.bottomLine, "Healthy 3 h 12 m · nudges 2 · unloads 2");
        }
    }
}

TEST(PopoverLooksTest, GaugesShowTheDaysFiguresAndTurnNeutralWithoutAReadablePosture) {
    struct Case {
        double fatigue;
        double ratio;
        std::optional<PostureFrame> frame;
        std::string fatigueFigure;
        double fatigueFill;
        QColor fatigueColour;
        std::string budgetFigure;
        double budgetFill;
        QColor budgetColour;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fatigue is shown rounded (42.5 gives 43), while its fill is the raw value over 100 and its
    // colour follows the frame's zone. The budget figure is the ratio as a percent: 0.004 shows 0%
    // yet fills 0.004. The fill is capped at 1.0, so 1.35 shows 135% but fills fully, and above
    // 1.0 the budget turns clay400. An unknown or missing frame turns both gauges sand200. NaN
    // fatigue or an infinite ratio shows a dash and an empty fill, and the infinite ratio still
    // takes the over-budget colour.
    const Case cases[] = {
        {42.5, 0.004, knownFrame(2, 6, Zone::good), "43", 0.425, OstColor::brand200, "0%", 0.004, OstColor::lime300},
        {62, 1.0, knownFrame(23, 15, Zone::watch), "62", 0.62, OstColor::sun300, "100%", 1.0, OstColor::lime300},
        {91, 1.35, knownFrame(46, 24, Zone::heavy), "91", 0.91, OstColor::clay400, "135%", 1.0, OstColor::clay400},
        {91, 1.35, unknownFrame(), "91", 0.91, OstColor::sand200, "135%", 1.0, OstColor::sand200},
        {12, 0.5, std::nullopt, "12", 0.12, OstColor::sand200, "50%", 0.5, OstColor::sand200},
        {nan, inf, knownFrame(23, 15, Zone::watch), "—", 0.0, OstColor::sun300, "—", 0.0, OstColor::clay400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fatigueFigure + " " + c.budgetFigure);
        EngineUpdate update = popoverUpdate(monitoring(), c.frame);
        update.fatigue.fatigue = c.fatigue;
        update.fatigue.dailyLoadRatio = c.ratio;
        const Looks::MainLook look = Looks::mainFace(update);
        EXPECT_EQ(look.fatigue.center.toStdString(), c.fatigueFigure);
        EXPECT_DOUBLE_EQ(look.fatigue.value, c.fatigueFill);
        EXPECT_EQ(look.fatigue.color, c.fatigueColour);
        EXPECT_EQ(look.fatigue.sub, QStringLiteral("of 100"));
        EXPECT_EQ(look.budget.center.toStdString(), c.budgetFigure);
        EXPECT_DOUBLE_EQ(look.budget.value, c.budgetFill);
        EXPECT_EQ(look.budget.color, c.budgetColour);
        EXPECT_EQ(look.fatigue.sizePx, 76);
    }
}

TEST(PopoverLooksTest, UnknownLayoutHoldsTheNumbersWithoutHeroOrTeaser) {
    // Neither a missing frame nor an unknown one gives a hero or a teaser. Both show the holding
    // line instead of the stats.
    for (const auto& frame : {std::optional<PostureFrame>{}, std::optional{unknownFrame()}}) {
        const Looks::MainLook look = Looks::mainFace(popoverUpdate(monitoring(), frame));
        EXPECT_FALSE(look.hero);
        EXPECT_FALSE(look.teaser);
        EXPECT_EQ(look.bottomLine, "Numbers hold until I can see you again");
    }
    // The held frame wins over the live one.
    EngineUpdate held = popoverUpdate(monitoring(), knownFrame(23, 15.2, Zone::watch));
    held.heldFrame = unknownFrame();
    EXPECT_FALSE(Looks::mainFace(held).hero);
    held.frame = unknownFrame();
    held.heldFrame = knownFrame(10, 9.46, Zone::good);
    // The known held frame supplies the hero even though the live frame is unknown, and 9.46 kg
    // reads 9.5.
    EXPECT_EQ(Looks::mainFace(held).hero->number, "9.5");
}

TEST(PopoverLooksTest, StateCardIsChosenByTheRunStateAndTheBaselineProgress) {
    // Paused has its own face, so stateCard falls back for it, as it does for monitoring, a locked
    // screen and a relief session.
    const std::map<std::string, Looks::StateCard> expected{
        {"away", Looks::StateCard::away},
        {"paused", Looks::StateCard::fallback},
        {"in use", Looks::StateCard::cameraBusy},
        {"denied", Looks::StateCard::cameraBusy},
        {"no camera", Looks::StateCard::cameraBusy},
        {"uncalibrated", Looks::StateCard::setUp},
        {"monitoring", Looks::StateCard::fallback},
        {"clamshell", Looks::StateCard::lid},
        {"locked", Looks::StateCard::fallback},
        {"low power", Looks::StateCard::bursts},
        {"relief", Looks::StateCard::fallback},
    };
    for (const auto& [name, state] : everyRunState()) {
        SCOPED_TRACE(name);
        const EngineUpdate update = popoverUpdate(state);
        EXPECT_EQ(Looks::stateCard(state, &update), expected.at(name));
    }
    const EngineUpdate collecting = test::collectingUpdate();
    // The collecting card depends on the progress carried by the update. Given no update, the same
    // run state yields the set-up card.
    EXPECT_EQ(Looks::stateCard(collecting.runState, &collecting), Looks::StateCard::collecting);
    EXPECT_EQ(Looks::stateCard(collecting.runState, nullptr), Looks::StateCard::setUp);

    // The camera-busy card never names the other application.
    const RunState inUse{RunState::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{"Zoom"}}}};
    const Looks::CardLook busy = Looks::card(inUse, nullptr, test::popoverT0());
    EXPECT_EQ(busy.title, "Another app has the camera");
    EXPECT_EQ(busy.cta, "Choose another camera");
    EXPECT_EQ(busy.footnote, "Also shown for: permission revoked · no camera found");

    const Looks::CardLook setUp = Looks::card(RunState{RunState::Uncalibrated{}}, nullptr, test::popoverT0());
    EXPECT_EQ(setUp.button, "Calibrate · 10 s");
    EXPECT_EQ(setUp.tint, OstColor::brand50);
    EXPECT_EQ(setUp.footnote, "Also prompted when the camera or desk setup clearly changed");

    const Looks::CardLook fallback = Looks::card(RunState{RunState::ScreenLocked{}}, nullptr, test::popoverT0());
    EXPECT_EQ(fallback.title, "Can't see you clearly");
    // The fallback card has a title and none of the optional parts.
    EXPECT_FALSE(fallback.footnote || fallback.cta || fallback.button || fallback.status || fallback.progress);
}

TEST(PopoverLooksTest, EasingAndCountdownLinesRoundHalfAwayFromZero) {
    struct Easing {
        double fatigue;
        std::optional<std::string> line;
    };
    // Zero, negative and NaN fatigue give no line. The second figure rounds half away from zero:
    // 41.5 and 41.6 both give 46 → 42, and 0.4 gives 4 → 0.
    const Easing easings[] = {
        {0, std::nullopt},
        {-3, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {0.4, "Fatigue 4 → 0 and easing"},
        {41.5, "Fatigue 46 → 42 and easing"},
        {41.6, "Fatigue 46 → 42 and easing"},
    };
    for (const Easing& e : easings) {
        EngineUpdate update = popoverUpdate(RunState{RunState::Away{test::popoverT0()}});
        update.fatigue.fatigue = e.fatigue;
        EXPECT_EQ(Looks::easingLine(&update), e.line) << e.fatigue;
    }
    EXPECT_FALSE(Looks::easingLine(nullptr));

    const Instant now = test::popoverT0();
    struct Countdown {
        double aheadS;
        std::string line;
    };
    // Seconds ahead round half away from zero, so 12.5 gives 13 and 12.4 gives 12. A burst time
    // already past shows 0 s rather than a negative count.
    const Countdown countdowns[] = {
        {12.6, "Next check-in 13 s · numbers update in steps"},
        {12.5, "Next check-in 13 s · numbers update in steps"},
        {12.4, "Next check-in 12 s · numbers update in steps"},
        {-5, "Next check-in 0 s · numbers update in steps"},
    };
    for (const Countdown& c : countdowns) {
        EngineUpdate update = popoverUpdate(RunState{RunState::LowPower{}});
        update.nextBurstAt = addSeconds(now, c.aheadS);
        EXPECT_EQ(Looks::countdownLine(&update, now), c.line) << c.aheadS;
        const Looks::CardLook card = Looks::card(update.runState, &update, now);
        ASSERT_TRUE(card.status);
        EXPECT_EQ(card.status->symbol, "battery.25percent");
        EXPECT_EQ(card.status->colour, OstColor::sun500);
    }
    const EngineUpdate noBurst = popoverUpdate(RunState{RunState::LowPower{}});
    // Without a next burst time, the low-power card has no status row.
    EXPECT_FALSE(Looks::card(noBurst.runState, &noBurst, now).status);
}

TEST(PopoverLooksTest, CollectingProgressNeverPassesItsTotal) {
    struct Case {
        int qualified;
        int required;
        int value;
    };
    // The shown value is the qualified count capped at required, so 14 of 12 shows 12. 0 of 0
    // shows 0 and still gives a progress row.
    for (const Case& c : {Case{5, 12, 5}, Case{14, 12, 12}, Case{0, 0, 0}}) {
        EngineUpdate update = popoverUpdate(RunState{RunState::Uncalibrated{}});
        update.autoProgress = AutoBaselineProgress{c.qualified, c.required, 1, 20};
        const Looks::CardLook card = Looks::card(update.runState, &update, test::popoverT0());
        ASSERT_TRUE(card.progress);
        EXPECT_EQ(card.progress->value, c.value);
        EXPECT_EQ(card.progress->total, c.required);
        EXPECT_EQ(card.cta, "Calibrate now for accuracy · 10 s");
        EXPECT_FALSE(card.footnote || card.button);
    }
}

TEST(PopoverLooksTest, FooterHintBringsTheBrandEmphasis) {
    // With no hint the capsule keeps the soft button fill and a fully transparent border. Either
    // hint switches it to brand text, fill and a visible brand border.
    const Looks::FooterLook plain = Looks::footer(std::nullopt);
    EXPECT_FALSE(plain.hintLine);
    EXPECT_EQ(plain.capsuleText, OstColor::textStrong);
    EXPECT_EQ(plain.capsuleFill, OstColor::btnSoftBg);
    EXPECT_EQ(plain.capsuleBorder.alpha(), 0);
    struct Case {
        ContextMismatch hint;
        std::string line;
    };
    for (const Case& c :
         {Case{ContextMismatch::cameraChanged, "Camera changed since calibration — worth a fresh baseline."},
          Case{ContextMismatch::displayChanged, "Display setup changed — worth a fresh baseline."}}) {
        const Looks::FooterLook look = Looks::footer(c.hint);
        EXPECT_EQ(look.hintLine, c.line);
        EXPECT_EQ(look.capsuleText, OstColor::textBrand);
        EXPECT_EQ(look.capsuleFill, OstColor::brand50);
        EXPECT_EQ(look.capsuleBorder, withOpacity(OstColor::brand500, 0.45));
    }
}

TEST(PopoverLooksTest, PeekIsOffWhilePausedOrUnavailableAndReadsOnlyAKnownShownFrame) {
    for (const auto& [name, state] : everyRunState()) {
        // Peek is off exactly for paused and the three unavailable reasons. Away, locked, low
        // power and the other states still allow it.
        EXPECT_EQ(Looks::peekIsOff(state),
                  name == "paused" || name == "in use" || name == "denied" || name == "no camera")
            << name;
    }
    const auto reading = Looks::peekReading(popoverUpdate(monitoring(), knownFrame(12.5, 9.46, Zone::watch, 0.5)));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->number, "9.5");
    EXPECT_EQ(reading->comparison, "≈ a watermelon");
    // Tilt 12.5 rounds to 13, and confidence 0.5 is printed with two decimals.
    EXPECT_EQ(reading->tiltLine, "13° TILT · CONF 0.50");
    EXPECT_EQ(Looks::peekReading(popoverUpdate(monitoring(), knownFrame(1, 9.96, Zone::good)))->number, "10");

    EngineUpdate held = popoverUpdate(RunState{RunState::Away{test::popoverT0()}}, knownFrame(12, 13, Zone::watch));
    held.heldFrame = unknownFrame();
    // Outside monitoring the held frame still decides: an unknown held frame gives no reading over
    // a known live one. A missing frame also gives none.
    EXPECT_FALSE(Looks::peekReading(held));
    EXPECT_FALSE(Looks::peekReading(popoverUpdate(monitoring())));
}

}  // namespace
}  // namespace ostrel
