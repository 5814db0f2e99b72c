/*
 * Assembles the interface's text deck: it expands every X-macro text list into one static key/text
 * table served by allTexts, and builds sentences that carry a number or name with fmt.
 * objectPhrase is the only source of the object wording. objectComparison adds the "≈ " prefix to
 * it, and ob6LeanLine reuses that prefixed form. nudgeLoadLead embeds the bare phrase instead.
 * Each enum switch falls back to an empty result for a value outside its listed cases.
 */
#include "Copy/Copy.hpp"

#include <fmt/format.h>

#include "Foundation/Numbers.hpp"

namespace ostrel::Copy {

namespace {

// Each X(key, text) entry becomes Text{"key", key}, pairing the stringized name with the constant
// Copy.hpp generated from the same list. Because of this, a table key always spells the constant
// it reads, and entries keep the screen-by-screen order of OSTREL_COPY_ALL_TEXTS.
#define OSTREL_COPY_ENTRY(key, text) Text{#key, key},
// Class template argument deduction takes the element type and count from the initializer. The
// macro's trailing comma after the last entry is legal inside braces.
constexpr std::array texts{OSTREL_COPY_ALL_TEXTS(OSTREL_COPY_ENTRY)};
#undef OSTREL_COPY_ENTRY

// The object as it is carried in a sentence ("a watermelon").
std::string_view objectPhrase(ReferenceObject object) {
    switch (object) {
        case ReferenceObject::bowlingBall:
            return "a bowling ball";
        case ReferenceObject::watermelon:
            return "a watermelon";
        case ReferenceObject::waterCoolerJug:
            return "a water-cooler jug";
        case ReferenceObject::sevenYearOld:
            return "a 7-year-old child";
    }
    // Reached only for a value that is none of the four enumerators. The empty view would leave
    // objectComparison as just "≈ ".
    return {};
}

}  // namespace

std::span<const Text> allTexts() {
    // The span views namespace-scope static storage, so it stays valid for the whole program.
    return texts;
}

std::string objectComparison(ReferenceObject object) {
    return fmt::format("≈ {}", objectPhrase(object));
}

std::string peekTiltConf(int deg, double conf) {
    // With 12 and 0.9 this gives "12° TILT · CONF 0.90".
    return fmt::format("{}° TILT · CONF {}", deg, formatFixed(conf, 2));
}

std::string forwardTilt(int deg) {
    return fmt::format("{}° forward tilt", deg);
}

std::string pausedUntil(std::string_view text) {
    return fmt::format("Paused until {}", text);
}

std::string lowPowerCountdown(int seconds) {
    return fmt::format("Next check-in {} s · numbers update in steps", seconds);
}

std::string awayEasing(int from, int to) {
    return fmt::format("Fatigue {} → {} and easing", from, to);
}

std::string nudgeLoadLead(std::string_view weight, ReferenceObject object) {
    return fmt::format("{} on your neck — like carrying {}. Sit tall and it comes right off.", weight,
                       objectPhrase(object));
}

std::string nudgeHighFatigue(int fatigue) {
    return fmt::format("Fatigue just crossed {} — weight lands faster than it eases. A minute away brings it down.",
                       fatigue);
}

std::string unloadFlash(std::string_view dropped) {
    return fmt::format("Unloaded {} ✓", dropped);
}

// With watermelon and 23 this gives "≈ a watermelon · 23° lean".
std::string ob6LeanLine(ReferenceObject object, int tiltDeg) {
    return fmt::format("{} · {}° lean", objectComparison(object), tiltDeg);
}

std::string ob6Baseline(std::string_view kg) {
    return fmt::format("BASELINE {} KG", kg);
}

std::string ob8Body(std::string_view baselineKg) {
    return fmt::format(
        "Your baseline is {} kg. The tray number is today's fatigue — it starts at 0, climbs while weight stays "
        "on, eases when you step away. Switch it to live kg in Settings.",
        baselineKg);
}

std::string calBaselineSub(std::string_view kg, std::string_view date) {
    return fmt::format("{} kg · calibrated {}", kg, date);
}

std::string dashPeakAt(std::string_view time) {
    return fmt::format("at {} · your heaviest moment", time);
}

// With 5 this gives "best 5 — keep 60% healthy".
std::string statStreakDelta(int best) {
    return fmt::format("best {} — keep 60% healthy", best);
}

std::string setVersionBadge(std::string_view appVersion) {
    return fmt::format("{} · ON-DEVICE", appVersion);
}

std::string acctSignedInSub(std::string_view date) {
    return fmt::format("Signed in {} · this computer only", date);
}

std::string acctNotifySub(std::string_view email) {
    return fmt::format("Lands at {} — survives reinstalls.", email);
}

std::string calSlouchSub(std::string_view lean) {
    return fmt::format("Captured · your usual lean is {}° — sets your nudge line.", lean);
}

std::string contextHintLine(ContextMismatch mismatch) {
    switch (mismatch) {
        case ContextMismatch::cameraChanged:
            return std::string(hintCameraChanged);
        case ContextMismatch::displayChanged:
            return std::string(hintDisplayChanged);
    }
    // An unlisted mismatch value yields an empty line.
    return {};
}

std::string calibrationFailureLine(CalibrationFailure failure) {
    switch (failure) {
        case CalibrationFailure::tooDark:
            return "Didn't work — too dark or the signal was weak. Add a little light, face the camera, and retry.";
        case CalibrationFailure::outOfFrame:
            return "Didn't work — you drifted out of frame. Sit centered and retry.";
        case CalibrationFailure::cameraBusy:
            return "Didn't work — another app is using the camera.";
        case CalibrationFailure::unstable:
            return "Didn't work — too much movement. Hold your normal posture for the 10 seconds.";
    }
    // An unlisted failure value yields an empty line.
    return {};
}

std::string corruptNote(int count) {
    // Only exactly 1 drops the plural. A count of 0 gives "0 damaged day files" and 3 gives "3
    // damaged day files".
    return fmt::format("Recovered from {} damaged day file{} — quarantined, other days intact.", count,
                       count == 1 ? "" : "s");
}

}  // namespace ostrel::Copy
