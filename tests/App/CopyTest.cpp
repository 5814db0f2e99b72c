/*
 * Tests the Copy text deck: builders against their exact templates, the fixed lists in order,
 * unique non-empty keys, paired title lead and emphasis keys, the characters allowed beyond ASCII,
 * and words naming the other platform. builderCases pairs each builder's actual output with its
 * expected wording, and everyText merges those outputs with every keyed text and list item, so the
 * character and name checks also cover builder output.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Copy/Copy.hpp"

namespace ostrel {
namespace {

// actual holds the string a builder produced when the case list was built; expected is a literal
// or a Copy constant.
struct BuilderCase {
    std::string name;
    std::string actual;
    std::string_view expected;
};

// The cases pin formatting rules: confidence rounds to two decimals (0.456 gives 0.46), negative
// numbers keep their sign, the countdown has no digit grouping, and the damaged-file note is
// plural except for exactly 1.
std::vector<BuilderCase> builderCases() {
    using Copy::calibrationFailureLine, Copy::contextHintLine, Copy::objectComparison, Copy::nudgeLoadLead;
    return {
        {"comparison bowling ball", objectComparison(ReferenceObject::bowlingBall), "≈ a bowling ball"},
        {"comparison watermelon", objectComparison(ReferenceObject::watermelon), "≈ a watermelon"},
        {"comparison jug", objectComparison(ReferenceObject::waterCoolerJug), "≈ a water-cooler jug"},
        {"comparison child", objectComparison(ReferenceObject::sevenYearOld), "≈ a 7-year-old child"},
        {"confidence two decimals", Copy::peekTiltConf(12, 0.9), "12° TILT · CONF 0.90"},
        {"confidence rounded", Copy::peekTiltConf(13, 0.456), "13° TILT · CONF 0.46"},
        {"forward tilt", Copy::forwardTilt(23), "23° forward tilt"},
        {"negative tilt keeps its sign", Copy::forwardTilt(-4), "-4° forward tilt"},
        {"paused until", Copy::pausedUntil("3:45 PM"), "Paused until 3:45 PM"},
        {"countdown without grouping", Copy::lowPowerCountdown(12345),
         "Next check-in 12345 s · numbers update in steps"},
        {"away easing", Copy::awayEasing(42, 38), "Fatigue 42 → 38 and easing"},
        {"away easing negative", Copy::awayEasing(-1, 0), "Fatigue -1 → 0 and easing"},
        {"nudge lead bowling ball", nudgeLoadLead("14 kg", ReferenceObject::bowlingBall),
         "14 kg on your neck — like carrying a bowling ball. Sit tall and it comes right off."},
        {"nudge lead watermelon", nudgeLoadLead("33 lb", ReferenceObject::watermelon),
         "33 lb on your neck — like carrying a watermelon. Sit tall and it comes right off."},
        {"nudge lead jug", nudgeLoadLead("20 kg", ReferenceObject::waterCoolerJug),
         "20 kg on your neck — like carrying a water-cooler jug. Sit tall and it comes right off."},
        {"nudge lead child", nudgeLoadLead("25 kg", ReferenceObject::sevenYearOld),
         "25 kg on your neck — like carrying a 7-year-old child. Sit tall and it comes right off."},
        {"high fatigue", Copy::nudgeHighFatigue(70),
         "Fatigue just crossed 70 — weight lands faster than it eases. A minute away brings it down."},
        {"unload flash", Copy::unloadFlash("6.6 kg"), "Unloaded 6.6 kg ✓"},
        {"lean line keeps the sign", Copy::ob6LeanLine(ReferenceObject::watermelon, 31), "≈ a watermelon · 31° lean"},
        {"baseline tag", Copy::ob6Baseline("5.4"), "BASELINE 5.4 KG"},
        {"done page body", Copy::ob8Body("5.4"),
         "Your baseline is 5.4 kg. The tray number is today's fatigue — it starts at 0, climbs while weight "
         "stays on, eases when you step away. Switch it to live kg in Settings."},
        {"peak at", Copy::dashPeakAt("14:05"), "at 14:05 · your heaviest moment"},
        {"streak delta", Copy::statStreakDelta(9), "best 9 — keep 60% healthy"},
        {"version badge", Copy::setVersionBadge("1.0.3"), "1.0.3 · ON-DEVICE"},
        {"signed in", Copy::acctSignedInSub("Jul 8"), "Signed in Jul 8 · this computer only"},
        {"notify", Copy::acctNotifySub("you@example.com"), "Lands at you@example.com — survives reinstalls."},
        {"baseline sub", Copy::calBaselineSub("5.4", "Jul 8, 09:12"), "5.4 kg · calibrated Jul 8, 09:12"},
        {"slouch sub negative", Copy::calSlouchSub("-2.5"),
         "Captured · your usual lean is -2.5° — sets your nudge line."},
        {"hint camera", contextHintLine(ContextMismatch::cameraChanged), Copy::hintCameraChanged},
        {"hint display", contextHintLine(ContextMismatch::displayChanged), Copy::hintDisplayChanged},
        {"failure dark", calibrationFailureLine(CalibrationFailure::tooDark),
         "Didn't work — too dark or the signal was weak. Add a little light, face the camera, and retry."},
        {"failure frame", calibrationFailureLine(CalibrationFailure::outOfFrame),
         "Didn't work — you drifted out of frame. Sit centered and retry."},
        {"failure busy", calibrationFailureLine(CalibrationFailure::cameraBusy),
         "Didn't work — another app is using the camera."},
        {"failure unstable", calibrationFailureLine(CalibrationFailure::unstable),
         "Didn't work — too much movement. Hold your normal posture for the 10 seconds."},
        {"corrupt none", Copy::corruptNote(0), "Recovered from 0 damaged day files — quarantined, other days intact."},
        {"corrupt one", Copy::corruptNote(1), "Recovered from 1 damaged day file — quarantined, other days intact."},
        {"corrupt two", Copy::corruptNote(2), "Recovered from 2 damaged day files — quarantined, other days intact."},
    };
}

// Every text the deck can show: the fixed texts, the list items and what the builders write.
std::vector<Copy::Text> everyText(const std::vector<BuilderCase>& cases) {
    // The keyed texts come first, then each list item under its list's name as key, then each
    // builder output under its case name.
    std::vector<Copy::Text> all(Copy::allTexts().begin(), Copy::allTexts().end());
    for (auto item : Copy::subGuardItems) all.push_back({"subGuardItems", item});
    for (auto item : Copy::subRecoveryItems) all.push_back({"subRecoveryItems", item});
    for (auto item : Copy::acctAddsItems) all.push_back({"acctAddsItems", item});
    for (const auto& c : cases) all.push_back({c.name, c.actual});
    return all;
}

// Code points of a UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: below 0x80 is one byte, 110xxxxx two, 1110xxxx
        // three and 11110xxx four; anything else, including a stray continuation byte, gets length
        // 0.
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        // A bad lead byte or a sequence cut off by the end replaces the whole result with one
        // U+FFFD, so the caller's character check fails on that code point.
        if (length == 0 || i + length > text.size()) return {U'\uFFFD'};
        // The lead byte's payload is masked with 0x7F shifted right by the length: for a
        // three-byte lead, 0x7F >> 3 = 0x0F keeps the low four bits.
        char32_t cp = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return {U'\uFFFD'};
            // Each continuation byte adds six bits: for E2 80 94 the value goes 0x2, then 0x80,
            // then 0x2014.
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

TEST(CopyTest, BuildersWriteTheirTemplates) {
    for (const auto& c : builderCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(CopyTest, ListsHoldTheirItemsInOrder) {
    EXPECT_EQ(Copy::subGuardItems,
              (std::array<std::string_view, 3>{"Full history, trends & patterns", "Multi-desk calibration",
                                               "MCP write tools for agents"}));
    EXPECT_EQ(Copy::subRecoveryItems, (std::array<std::string_view, 4>{
                                          "60-second reset, before/after verified", "Fatigue release you can measure",
                                          "Recovery analytics", "Agent-started sessions"}));
    EXPECT_EQ(Copy::acctAddsItems,
              (std::array<std::string_view, 2>{"\"Notify me\" that survives reinstalls — beta invites land by email",
                                               "Sync across devices — later, opt-in, numbers and settings only"}));
}

TEST(CopyTest, EveryKeyIsItsOwnNonEmptyText) {
    std::set<std::string_view> keys;
    for (const auto& [key, text] : Copy::allTexts()) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(keys.insert(key).second) << "key listed twice";
        EXPECT_FALSE(text.empty());
    }
    // Shared wordings stay separate keys with the same text.
    EXPECT_EQ(Copy::setTabNudges, Copy::setNudgesTitle);
    EXPECT_EQ(Copy::acctSignIn, Copy::signInCTA);
    EXPECT_EQ(Copy::signInCTA, Copy::createSignInLink);
    EXPECT_EQ(Copy::calRecalibrate, Copy::recalibrate);
    EXPECT_EQ(Copy::deleteConfirmNo, Copy::ob5Cancel);
}

TEST(CopyTest, TitleLeadsEndInABlankBeforeTheirItalicPart) {
    int leads = 0;
    for (const auto& [key, text] : Copy::allTexts()) {
        // A key ending in TitleLead must have text ending in a space, and a key with the same stem
        // plus Em must exist; dropping four characters removes "Lead", so xTitleLead needs
        // xTitleEm.
        if (!key.ends_with("TitleLead")) continue;
        SCOPED_TRACE(key);
        ++leads;
        EXPECT_TRUE(text.ends_with(' '));
        std::string em = std::string(key.substr(0, key.size() - 4)) + "Em";
        bool found = false;
        for (const auto& other : Copy::allTexts()) found = found || other.key == em;
        EXPECT_TRUE(found) << "no " << em;
    }
    // Exactly two leads exist in the deck, so adding or renaming one changes this count.
    EXPECT_EQ(leads, 2);
}

TEST(CopyTest, TextsUseOnlyTheDecksCharactersBeyondAscii) {
    // Quotes and apostrophes are ASCII; a typographic one would show as a stray glyph in the fonts' fallback.
    const std::u32string allowed = U"—·→–…✓↔≈°≥";
    const auto cases = builderCases();
    for (const auto& [key, text] : everyText(cases)) {
        SCOPED_TRACE(key);
        for (char32_t cp : codePoints(text)) {
            // Any code point at or above 0x80 must be one of the listed symbols; a malformed text
            // yields U+FFFD, which is not listed, so it fails here.
            EXPECT_TRUE(cp < 0x80 || allowed.find(cp) != std::u32string::npos)
                << "code point U+" << std::hex << static_cast<unsigned>(cp);
        }
    }
}

TEST(CopyTest, NoTextNamesTheOtherPlatformButTheKeptTeasers) {
    // These four keys may name the other platform; every other keyed text, list item and builder
    // output must contain none of the listed names, matched as case-sensitive substrings.
    const std::set<std::string_view> kept{"clamshellIPhoneSoon", "calIPhoneTitle", "calIPhoneSub", "signInApple"};
    const std::vector<std::string_view> names{"Mac",    "macOS", "Finder",   "System Settings", "Low Power Mode",
                                              "iPhone", "Apple", "FaceTime", "Continuity"};
    int keptSeen = 0;
    const auto cases = builderCases();
    for (const auto& [key, text] : everyText(cases)) {
        if (kept.contains(key)) {
            ++keptSeen;
            continue;
        }
        for (auto name : names) EXPECT_EQ(text.find(name), std::string_view::npos) << key << " names " << name;
    }
    // The count must equal the kept set's size, so a kept key dropped from the deck fails here.
    EXPECT_EQ(keptSeen, static_cast<int>(kept.size())) << "a kept teaser is no longer in the deck";
}

}  // namespace
}  // namespace ostrel
