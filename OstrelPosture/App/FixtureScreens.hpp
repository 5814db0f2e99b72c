#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "Domain/Account.hpp"
#include "Domain/Calibration.hpp"
#include "Domain/DayLedger.hpp"
#include "Domain/Nudge.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"
#include "Onboarding/OnboardingStep.hpp"
#include "Popover/PopoverRoute.hpp"
#include "Settings/SettingsView/SettingsTab.hpp"

namespace ostrel {

// What one screenshot fixture shows, as plain values: the name table of the gallery without any window.
struct FixtureScreen {
    // The status item renders the menu-bar update; nothing opens.
    struct MenuBar {
        EngineUpdate update;
    };
    struct Popover {
        EngineUpdate update;
        PopoverRoute route = PopoverRoute::main;
    };
    struct Peek {
        EngineUpdate update;
    };
    struct UnloadFlash {
        double droppedKg = 0;
    };
    struct NudgeCard {
        NudgeKind kind;
        bool hovered = false;
    };
    struct TeachingCard {};
    struct Dashboard {
        EngineUpdate update;
        std::optional<DayLedger> yesterday;
        StreakInfo streak;
        Instant now;
    };
    struct SignIn {
        bool creating = false;
    };
    // The settings window on `tab` over a settings model changed as listed (the changes are stored).
    struct Settings {
        SettingsTab tab = SettingsTab::privacy;
        bool launchAtLogin = false;
        bool nudgesEnabled = false;
        bool notifyMeOptIn = false;
        std::optional<CalibrationProfile> profile;
        std::optional<AccountInfo> account;
    };
    struct Onboarding {
        OnboardingStep entry = OnboardingStep::privacy;
        bool permissionDenied = false;
        bool cameraMissing = false;
        std::optional<double> kg;
        std::optional<int> tiltDeg;
    };

    std::variant<MenuBar, Popover, Peek, UnloadFlash, NudgeCard, TeachingCard, Dashboard, SignIn, Settings, Onboarding>
        value;
};

// Every name the gallery accepts, in the order of the gallery.
std::span<const std::string_view> fixtureNames();

// The screen `name` stands for (exact and case-sensitive); nothing for any other name, the empty one included.
// `now` dates the state and empty-dashboard fixtures, `calendar` places the local fixture dates.
std::optional<FixtureScreen> fixtureScreen(std::string_view name, Instant now, const Calendar& calendar);

}  // namespace ostrel
