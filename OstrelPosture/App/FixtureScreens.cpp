/*
 * Maps each gallery fixture name to the plain values of one screen, built from the canned values
 * of FixtureValues and DashboardFixtures. fixtureScreen first checks the name against the names
 * table, so an unlisted name gives nothing. It then tests the menu-bar, popover, peek and state
 * names, then the cards, dashboard and sign-in names. It hands settings names to settingsScreen
 * and leaves every remaining listed name to onboardingScreen. The order of the tests matters: the
 * prefix tests and the final fallback only see names that no earlier exact test took.
 */
#include "App/FixtureScreens.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "App/FixtureValues.hpp"
#include "Dashboard/DashboardFixtures.hpp"

namespace ostrel {

namespace {

using Preset = FixtureValues::Preset;

// fixtureNames returns this table in this order, and fixtureScreen accepts only these names. Each
// name must be taken by a test in fixtureScreen, a branch of settingsScreen or the onboarding map,
// because onboardingScreen's at() throws std::out_of_range for any other.
constexpr std::array<std::string_view, 44> names{
    "menubar-watch",
    "popover-good",
    "popover-watch",
    "popover-heavy",
    "popover-unknown",
    "popover-paused",
    "popover-auto",
    "peek",
    "peek-paused",
    "fake-door",
    "state-away",
    "state-unavailable",
    "state-clamshell",
    "state-lowpower",
    "state-uncalibrated",
    "state-collecting",
    "unload-flash",
    "l2-banner",
    "l2-hovered",
    "l2-high-fatigue",
    "l2-agent",
    "teaching-card",
    "dashboard",
    "dashboard-empty",
    "sign-in",
    "create-account",
    "settings-general",
    "settings-nudges",
    "settings-calibration",
    "settings-privacy",
    "settings-mcp",
    "settings-subscription",
    "settings-account-guest",
    "settings-account-signed",
    "ob-1",
    "ob-2",
    "ob-2-denied",
    "ob-3",
    "ob-4",
    "ob-4-nocamera",
    "ob-5",
    "ob-6",
    "ob-7",
    "ob-8",
};

// The unload flash's drop, the load-lead card's load and the high-fatigue card's index.
constexpr double flashDroppedKg = 9.0;
// Matches the watch preset's load, so the load-lead cards agree with the watch popover.
constexpr double cardLoadKg = 15.2;
constexpr int cardFatigue = 84;
// The onboarding's try-it page with a fixed reading.
constexpr double tryItKg = 15.0;
// Kept as an int because the onboarding screen holds its tilt as std::optional<int>.
constexpr int tryItTiltDeg = 23;

// Turns the hour and minute into seconds past the start of the local day. For example, 9:12 gives
// (9*60+12)*60 = 33 120 s; the calendar decides where that day starts.
Instant localMoment(const Calendar& calendar, CivilDate date, int hour, int minute) {
    return addSeconds(calendar.startOfDay(date), (hour * 60 + minute) * 60.0);
}

// The calibration tab's profile is an explicit baseline on the built-in camera. Its slouch sample
// is stamped with the same local moment as the calibration itself.
CalibrationProfile calibrationProfile(const Calendar& calendar) {
    const Instant calibratedAt = localMoment(calendar, {2026, 7, 8}, 9, 12);
    CalibrationProfile profile;
    profile.source = BaselineSource::explicit_;
    profile.baselineNfDeg = 6.0;
    profile.baselineTorsoPitchDeg = -12.0;
    profile.slouch = SlouchSample{20.8, calibratedAt};
    profile.calibratedAt = calibratedAt;
    profile.cameraID = "builtin";
    return profile;
}

// The account shown on the signed-in account tab, signed in at local midnight of a fixed day.
AccountInfo signedInAccount(const Calendar& calendar) {
    return AccountInfo{.userID = "fixture",
                       .email = "jordan@example.com",
                       .provider = AuthProvider::email,
                       .signedInAt = localMoment(calendar, {2026, 7, 10}, 0, 0)};
}

// Each branch sets the tab plus only the model changes that tab's fixture shows.
// "settings-privacy" matches no branch, so it keeps the default privacy tab with nothing changed.
// Both account names get the account tab, and only the signed one adds an account and the
// notify-me opt-in.
std::optional<FixtureScreen> settingsScreen(std::string_view name, const Calendar& calendar) {
    FixtureScreen::Settings settings;
    if (name == "settings-general") {
        settings.tab = SettingsTab::general;
        settings.launchAtLogin = true;
    } else if (name == "settings-nudges") {
        settings.tab = SettingsTab::nudges;
        settings.nudgesEnabled = true;
    } else if (name == "settings-calibration") {
        settings.tab = SettingsTab::calibration;
        settings.profile = calibrationProfile(calendar);
    } else if (name == "settings-subscription") {
        settings.tab = SettingsTab::subscription;
    } else if (name == "settings-mcp") {
        settings.tab = SettingsTab::mcp;
    } else if (name.starts_with("settings-account")) {
        settings.tab = SettingsTab::account;
        if (name == "settings-account-signed") {
            settings.account = signedInAccount(calendar);
            settings.notifyMeOptIn = true;
        }
    }
    return FixtureScreen{settings};
}

std::optional<FixtureScreen> onboardingScreen(std::string_view name) {
    // Built once on first call. The keys view string literals, so they stay valid for the
    // program's life. The denied and no-camera variants share the step of their plain names and
    // differ only by the flags below.
    static const std::map<std::string_view, OnboardingStep> steps{
        {"ob-1", OnboardingStep::privacy},
        {"ob-2", OnboardingStep::cameraPermission},
        {"ob-2-denied", OnboardingStep::cameraPermission},
        {"ob-3", OnboardingStep::units},
        {"ob-4", OnboardingStep::frameCheck},
        {"ob-4-nocamera", OnboardingStep::frameCheck},
        {"ob-5", OnboardingStep::baseline},
        {"ob-6", OnboardingStep::tryIt},
        {"ob-7", OnboardingStep::nudgesOptIn},
        {"ob-8", OnboardingStep::done},
    };
    FixtureScreen::Onboarding onboarding;
    onboarding.entry = steps.at(name);
    onboarding.permissionDenied = name == "ob-2-denied";
    onboarding.cameraMissing = name == "ob-4-nocamera";
    // Only the try-it page carries a fixed reading; every other step leaves kg and tiltDeg empty.
    if (name == "ob-6") {
        onboarding.kg = tryItKg;
        onboarding.tiltDeg = tryItTiltDeg;
    }
    return FixtureScreen{onboarding};
}

// Only the fake-door fixture passes a route other than the main one.
FixtureScreen popover(EngineUpdate update, PopoverRoute route = PopoverRoute::main) {
    return {FixtureScreen::Popover{std::move(update), route}};
}

FixtureScreen card(NudgeKind::LoadLead lead, bool hovered) {
    return {FixtureScreen::NudgeCard{{lead}, hovered}};
}

}  // namespace

std::span<const std::string_view> fixtureNames() {
    return names;
}

std::optional<FixtureScreen> fixtureScreen(std::string_view name, Instant now, const Calendar& calendar) {
    // This linear search over the 44 names also rejects the empty name, so every test below sees a
    // listed name.
    if (std::find(names.begin(), names.end(), name) == names.end()) return std::nullopt;

    if (name == "menubar-watch") return FixtureScreen{FixtureScreen::MenuBar{FixtureValues::menubarWatchFixture()}};
    if (name == "popover-good") return popover(FixtureValues::presetFixture(Preset::good));
    if (name == "popover-watch") return popover(FixtureValues::presetFixture(Preset::watch));
    if (name == "popover-heavy") return popover(FixtureValues::presetFixture(Preset::heavy));
    if (name == "popover-unknown") return popover(FixtureValues::popoverUnknownFixture());
    if (name == "popover-paused") return popover(FixtureValues::pausedFixture());
    if (name == "popover-auto") return popover(FixtureValues::autoBaselineFixture());
    if (name == "peek") return FixtureScreen{FixtureScreen::Peek{FixtureValues::presetFixture(Preset::watch)}};
    if (name == "peek-paused") return FixtureScreen{FixtureScreen::Peek{FixtureValues::pausedFixture()}};
    if (name == "fake-door") return popover(FixtureValues::presetFixture(Preset::watch), PopoverRoute::fakeDoor);
    // Tested before the "state-" prefix because it needs the collecting update rather than a run
    // state from stateFixture.
    if (name == "state-collecting") return popover(FixtureValues::collectingFixture());
    // The remaining state names go to stateFixture with `now`, which only the low-power state
    // uses, to date its next burst.
    if (name.starts_with("state-")) return popover(FixtureValues::stateFixture(name, now));

    // One lead serves both L2 card variants, which differ only in the hover flag.
    const NudgeKind::LoadLead lead{cardLoadKg, ReferenceObject::watermelon};
    if (name == "unload-flash") return FixtureScreen{FixtureScreen::UnloadFlash{flashDroppedKg}};
    if (name == "l2-banner") return card(lead, false);
    if (name == "l2-hovered") return card(lead, true);
    if (name == "l2-high-fatigue")
        return FixtureScreen{FixtureScreen::NudgeCard{{NudgeKind::FatigueRecovery{cardFatigue}}, false}};
    if (name == "l2-agent")
        return FixtureScreen{FixtureScreen::NudgeCard{
            {NudgeKind::Agent{"Claude Code", "Long heavy stretch while we refactor — worth a 60-second reset?"}},
            false}};
    if (name == "teaching-card") return FixtureScreen{FixtureScreen::TeachingCard{}};

    // The full dashboard is dated by DashboardFixtures' fixed moment rather than by `now`, so its
    // screenshot does not depend on when it is taken.
    if (name == "dashboard")
        return FixtureScreen{FixtureScreen::Dashboard{
            FixtureValues::dashboardFixture(calendar), FixtureValues::dashboardYesterday(),
            DashboardFixtures::fixtureStreak, instantFromUnixSeconds(DashboardFixtures::fixtureNowUnixS)}};
    // The empty dashboard has no yesterday and a zero streak, and it is the only dashboard fixture
    // dated by `now`.
    if (name == "dashboard-empty")
        return FixtureScreen{FixtureScreen::Dashboard{DashboardFixtures::empty(), std::nullopt, StreakInfo{0, 0}, now}};
    if (name == "sign-in" || name == "create-account")
        return FixtureScreen{FixtureScreen::SignIn{name == "create-account"}};
    if (name.starts_with("settings-")) return settingsScreen(name, calendar);
    // Only "ob-" names reach this point, since every other listed name is taken above.
    return onboardingScreen(name);
}

}  // namespace ostrel
