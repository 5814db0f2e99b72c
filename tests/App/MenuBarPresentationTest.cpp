/*
 * Table-driven checks of MenuBarPresentation::derive and of accessibilityLabel. derive turns an
 * engine update, the chosen number kind, the weight unit and the last shown presentation into
 * number text and a posture state. accessibilityLabel spells a presentation out as a spoken label.
 * Small builders make known or unclear frames and updates with an optional held frame. Shared
 * run-state constants and a previously shown "10 kg" presentation serve as inputs across cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MenuBar/MenuBarPresentation.hpp"

namespace ostrel::test {
namespace {

// A frame with a readable load and zone; unclear() is its counterpart, with low confidence 0.2 and
// no load.
PostureFrame known(double loadKg, Zone zone) {
    return PostureFrame{DerivedFrame{.loadKg = loadKg, .zone = zone}};
}

PostureFrame unclear() {
    return PostureFrame{UnknownFrame{.reason = UnknownReason::lowConfidence, .confidence = 0.2}};
}

// fatigue only fills fatigue.fatigue; every other field of the update stays value-initialized.
EngineUpdate updateOf(RunState state, std::optional<PostureFrame> frame, double fatigue,
                      std::optional<PostureFrame> held = std::nullopt) {
    EngineUpdate update{};
    update.runState = state;
    update.frame = std::move(frame);
    update.heldFrame = std::move(held);
    update.fatigue.fatigue = fatigue;
    return update;
}

const RunState monitoring{RunState::Monitoring{}};
const RunState lowPower{RunState::LowPower{}};
const RunState uncalibrated{RunState::Uncalibrated{}};
const RunState paused{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}};
const RunState away{RunState::Away{}};
const RunState screenLocked{RunState::ScreenLocked{}};

// Stands for what the menu bar already shows; a case expecting "10 kg" with a different frame load
// shows the number came from here.
const MenuBarPresentation shownTen{"10 kg", PostureState::good};

struct Case {
    const char* name;
    EngineUpdate update;
    MenuNumber number;
    WeightUnit unit;
    // The presentation shown before this update; empty means nothing has been shown yet.
    std::optional<MenuBarPresentation> lastKnown;
    MenuBarPresentation expected;
};

TEST(MenuBarPresentationTest, DerivesNumberAndStateByRunStateAndNumberKind) {
    const auto fatigue = MenuNumber::fatigue;
    const auto live = MenuNumber::liveLoad;
    const auto kg = WeightUnit::kg;
    // Uncalibrated yields an empty presentation whatever is passed. Fatigue rounds to a whole
    // number, 41.5 to "42" and 42.49 to "42". Live load shows one decimal, and a whole value drops
    // it: 9.96 gives "10 kg", 9.94 gives "9.9 kg". 12 kg is about 26.5 lb, shown as "26 lb".
    // Outside monitoring and low power, the state is unknown and live load keeps the last number.
    // A held frame wins over the current frame.
    const std::vector<Case> cases{
        {"uncalibrated fatigue", updateOf(uncalibrated, known(12, Zone::watch), 42), fatigue, kg, shownTen, {}},
        {"uncalibrated live load", updateOf(uncalibrated, known(12, Zone::watch), 42), live, kg, shownTen, {}},
        {"monitoring fatigue",
         updateOf(monitoring, known(12, Zone::watch), 42),
         fatigue,
         kg,
         {},
         {"42", PostureState::watch}},
        {"low power fatigue",
         updateOf(lowPower, known(25, Zone::heavy), 7),
         fatigue,
         kg,
         {},
         {"7", PostureState::heavy}},
        {"monitoring fatigue without frame",
         updateOf(monitoring, std::nullopt, 3),
         fatigue,
         kg,
         {},
         {"3", PostureState::unknown}},
        {"monitoring fatigue unclear frame",
         updateOf(monitoring, unclear(), 3),
         fatigue,
         kg,
         {},
         {"3", PostureState::unknown}},
        {"paused fatigue half rounds up",
         updateOf(paused, known(12, Zone::watch), 41.5),
         fatigue,
         kg,
         {},
         {"42", PostureState::unknown}},
        {"away fatigue rounds down",
         updateOf(away, known(12, Zone::watch), 42.49),
         fatigue,
         kg,
         {},
         {"42", PostureState::unknown}},
        {"screen locked fatigue",
         updateOf(screenLocked, std::nullopt, 42.49),
         fatigue,
         kg,
         {},
         {"42", PostureState::unknown}},
        {"live load 9.96 kg",
         updateOf(monitoring, known(9.96, Zone::good), 0),
         live,
         kg,
         {},
         {"10 kg", PostureState::good}},
        {"live load 9.94 kg",
         updateOf(monitoring, known(9.94, Zone::good), 0),
         live,
         kg,
         {},
         {"9.9 kg", PostureState::good}},
        {"live load in pounds",
         updateOf(monitoring, known(12, Zone::watch), 0),
         live,
         WeightUnit::lb,
         {},
         {"26 lb", PostureState::watch}},
        {"live load unclear keeps number",
         updateOf(monitoring, unclear(), 0),
         live,
         kg,
         shownTen,
         {"10 kg", PostureState::unknown}},
        {"live load nothing shown yet", updateOf(monitoring, unclear(), 0), live, kg, {}, {}},
        {"live load last showed none", updateOf(lowPower, std::nullopt, 0), live, kg, MenuBarPresentation{}, {}},
        {"live load paused keeps number",
         updateOf(paused, known(20, Zone::heavy), 0),
         live,
         kg,
         shownTen,
         {"10 kg", PostureState::unknown}},
        {"held frame wins for live load",
         updateOf(monitoring, known(5, Zone::good), 0, known(20, Zone::heavy)),
         live,
         kg,
         {},
         {"20 kg", PostureState::heavy}},
        {"held frame wins for fatigue",
         updateOf(monitoring, known(5, Zone::good), 9, known(20, Zone::heavy)),
         fatigue,
         kg,
         {},
         {"9", PostureState::heavy}},
        {"held unclear frame over a known one",
         updateOf(monitoring, known(5, Zone::good), 0, unclear()),
         live,
         kg,
         shownTen,
         {"10 kg", PostureState::unknown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // derive takes lastKnown as an optional, so the cases can pass nothing, an empty
        // presentation or shownTen.
        const MenuBarPresentation got = MenuBarPresentation::derive(c.update, c.number, c.unit, c.lastKnown);
        // Only these two fields are compared, so an expected {} means the values of a
        // default-built presentation.
        EXPECT_EQ(got.numberText, c.expected.numberText);
        EXPECT_EQ(got.state, c.expected.state);
    }
}

TEST(MenuBarPresentationTest, LabelNamesNumberKindAndZone) {
    struct LabelCase {
        MenuBarPresentation presentation;
        MenuNumber number;
        const char* expected;
    };
    // The label names "fatigue N" or "load X" by number kind, then the zone. Without number text
    // only the zone is named, so neutral() reads the same as an empty live-load presentation.
    const LabelCase cases[] = {
        {{"42", PostureState::watch}, MenuNumber::fatigue, "Ostrel Posture, fatigue 42, watch zone"},
        {{"12 kg", PostureState::good}, MenuNumber::liveLoad, "Ostrel Posture, load 12 kg, good zone"},
        {{"26 lb", PostureState::heavy}, MenuNumber::liveLoad, "Ostrel Posture, load 26 lb, heavy zone"},
        {{std::nullopt, PostureState::unknown}, MenuNumber::liveLoad, "Ostrel Posture, unknown zone"},
        {MenuBarPresentation::neutral(), MenuNumber::fatigue, "Ostrel Posture, unknown zone"},
    };
    for (const LabelCase& c : cases) {
        // The number kind passed here, not the text itself, decides whether "fatigue" or "load" is
        // spoken.
        EXPECT_EQ(accessibilityLabel(c.presentation, c.number), c.expected);
    }
}

}  // namespace
}  // namespace ostrel::test
