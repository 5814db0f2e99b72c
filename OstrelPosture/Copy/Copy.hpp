// The texts the interface shows, in one deck. Includes only Domain and Foundation.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "Copy/CopyAccountTexts.hpp"
#include "Copy/CopyDashboardTexts.hpp"
#include "Copy/CopyOnboardingTexts.hpp"
#include "Copy/CopyPopoverTexts.hpp"
#include "Copy/CopySettingsTexts.hpp"
#include "Domain/Calibration.hpp"
#include "Domain/LoadModel.hpp"

// Every fixed text of the deck, screen by screen.
#define OSTREL_COPY_ALL_TEXTS(X)          \
    OSTREL_COPY_IDENTITY_TEXTS(X)         \
    OSTREL_COPY_MENU_TEXTS(X)             \
    OSTREL_COPY_BADGE_TEXTS(X)            \
    OSTREL_COPY_FACE_TEXTS(X)             \
    OSTREL_COPY_PEEK_TEXTS(X)             \
    OSTREL_COPY_FAKE_DOOR_TEXTS(X)        \
    OSTREL_COPY_TEACHING_TEXTS(X)         \
    OSTREL_COPY_ONBOARDING_TEXTS(X)       \
    OSTREL_COPY_CALIBRATION_HOLD_TEXTS(X) \
    OSTREL_COPY_DASHBOARD_TEXTS(X)        \
    OSTREL_COPY_SETTINGS_WINDOW_TEXTS(X)  \
    OSTREL_COPY_GENERAL_TEXTS(X)          \
    OSTREL_COPY_NUDGES_TEXTS(X)           \
    OSTREL_COPY_CALIBRATION_PANE_TEXTS(X) \
    OSTREL_COPY_PRIVACY_TEXTS(X)          \
    OSTREL_COPY_MCP_TEXTS(X)              \
    OSTREL_COPY_SUBSCRIPTION_TEXTS(X)     \
    OSTREL_COPY_ACCOUNT_TEXTS(X)          \
    OSTREL_COPY_SIGN_IN_TEXTS(X)

// The words the application shows: fixed English texts under stable keys (UTF-8), the three lists of
// the subscription and account panes, and builders for the lines that carry a number or a name. Nothing
// depends on the user's language or locale; builders insert string arguments unchanged and write
// whole numbers in plain decimal.
namespace ostrel::Copy {

#define OSTREL_COPY_CONSTANT(key, text) inline constexpr std::string_view key = text;
OSTREL_COPY_ALL_TEXTS(OSTREL_COPY_CONSTANT)
#undef OSTREL_COPY_CONSTANT

inline constexpr std::array<std::string_view, 3> subGuardItems{
    "Full history, trends & patterns",
    "Multi-desk calibration",
    "MCP write tools for agents",
};
inline constexpr std::array<std::string_view, 4> subRecoveryItems{
    "60-second reset, before/after verified",
    "Fatigue release you can measure",
    "Recovery analytics",
    "Agent-started sessions",
};
inline constexpr std::array<std::string_view, 2> acctAddsItems{
    "\"Notify me\" that survives reinstalls — beta invites land by email",
    "Sync across devices — later, opt-in, numbers and settings only",
};

// One fixed text under its key.
struct Text {
    std::string_view key;
    std::string_view text;
};

// Every fixed text of the deck with its key, screen by screen (the lists are not included).
std::span<const Text> allTexts();

// "≈ a bowling ball", "≈ a watermelon", "≈ a water-cooler jug", "≈ a 7-year-old child".
std::string objectComparison(ReferenceObject object);
// "12° TILT · CONF 0.90": the confidence with two decimals.
std::string peekTiltConf(int deg, double conf);
std::string forwardTilt(int deg);
std::string pausedUntil(std::string_view text);
std::string lowPowerCountdown(int seconds);
std::string awayEasing(int from, int to);
// The weight text, then the object's phrase without its "≈ ".
std::string nudgeLoadLead(std::string_view weight, ReferenceObject object);
std::string nudgeHighFatigue(int fatigue);
std::string unloadFlash(std::string_view dropped);
// The comparison text with its "≈ ", then the lean.
std::string ob6LeanLine(ReferenceObject object, int tiltDeg);
// The three below take the bare number in kilograms; their unit word is fixed.
std::string ob6Baseline(std::string_view kg);
std::string ob8Body(std::string_view baselineKg);
std::string calBaselineSub(std::string_view kg, std::string_view date);
std::string dashPeakAt(std::string_view time);
std::string statStreakDelta(int best);
std::string setVersionBadge(std::string_view appVersion);
std::string acctSignedInSub(std::string_view date);
std::string acctNotifySub(std::string_view email);
std::string calSlouchSub(std::string_view lean);
// hintCameraChanged or hintDisplayChanged.
std::string contextHintLine(ContextMismatch mismatch);
std::string calibrationFailureLine(CalibrationFailure failure);
// "day file" for exactly one, "day files" otherwise.
std::string corruptNote(int count);

}  // namespace ostrel::Copy
