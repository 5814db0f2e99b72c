#include <gtest/gtest.h>

#include <set>
#include <string>

#include "App/FixtureScreens.hpp"
#include "App/FixtureValues.hpp"

namespace ostrel::test {
namespace {

const FixedOffsetCalendar utc(0);
const Instant now = instantFromUnixSeconds(1'800'000'000);

std::optional<FixtureScreen> screen(std::string_view name) {
    return fixtureScreen(name, now, utc);
}

template <typename Case>
std::optional<Case> as(const std::optional<FixtureScreen>& shown) {
    const Case* found = shown ? std::get_if<Case>(&shown->value) : nullptr;
    return found ? std::optional<Case>(*found) : std::nullopt;
}

TEST(FixtureScreens, EveryListedNameShowsSomethingAndNothingElseDoes) {
    const std::set<std::string> expected{"menubar-watch",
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
                                         "ob-8"};
    std::set<std::string> listed;
    for (std::string_view name : fixtureNames()) {
        listed.emplace(name);
        EXPECT_TRUE(screen(name).has_value()) << name;
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(fixtureNames().size(), expected.size());

    // Whole names only, in their own letter case.
    for (std::string_view name : {"", "Dashboard", "DASHBOARD", "dashboard ", " dashboard", "dash", "ob-9", "settings-",
                                  "state-", "ob-2-Denied", "settings-account", "popover", "popover-good\n"}) {
        EXPECT_FALSE(screen(name).has_value()) << '"' << name << '"';
    }
}

TEST(FixtureScreens, PopoverAndPeekNames) {
    const auto fakeDoor = as<FixtureScreen::Popover>(screen("fake-door"));
    ASSERT_TRUE(fakeDoor.has_value());
    EXPECT_EQ(fakeDoor->route, PopoverRoute::fakeDoor);
    EXPECT_EQ(fakeDoor->update, FixtureValues::presetFixture(FixtureValues::Preset::watch));

    const auto lowPower = as<FixtureScreen::Popover>(screen("state-lowpower"));
    ASSERT_TRUE(lowPower.has_value());
    EXPECT_EQ(lowPower->route, PopoverRoute::main);
    EXPECT_EQ(lowPower->update.nextBurstAt, addSeconds(now, 42));

    const auto peekPaused = as<FixtureScreen::Peek>(screen("peek-paused"));
    ASSERT_TRUE(peekPaused.has_value());
    EXPECT_EQ(peekPaused->update, FixtureValues::pausedFixture());
    EXPECT_EQ(as<FixtureScreen::Popover>(screen("state-collecting"))->update, FixtureValues::collectingFixture());
}

TEST(FixtureScreens, NudgeAndDashboardNames) {
    const auto hovered = as<FixtureScreen::NudgeCard>(screen("l2-hovered"));
    ASSERT_TRUE(hovered.has_value());
    EXPECT_TRUE(hovered->hovered);
    EXPECT_EQ(hovered->kind, (NudgeKind{NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}}));
    EXPECT_EQ(as<FixtureScreen::NudgeCard>(screen("l2-high-fatigue"))->kind,
              (NudgeKind{NudgeKind::FatigueRecovery{84}}));
    EXPECT_DOUBLE_EQ(as<FixtureScreen::UnloadFlash>(screen("unload-flash"))->droppedKg, 9.0);

    const auto dashboard = as<FixtureScreen::Dashboard>(screen("dashboard"));
    ASSERT_TRUE(dashboard.has_value());
    EXPECT_EQ(dashboard->streak, (StreakInfo{6, 11}));
    EXPECT_EQ(dashboard->now, instantFromUnixSeconds(1'752'219'720));
    EXPECT_TRUE(dashboard->yesterday.has_value());
    const auto empty = as<FixtureScreen::Dashboard>(screen("dashboard-empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->yesterday.has_value());
    EXPECT_EQ(empty->now, now);
    EXPECT_TRUE(empty->update.todayLedger.buckets.empty());
}

TEST(FixtureScreens, SettingsGallery) {
    const struct {
        const char* name;
        SettingsTab tab;
    } tabs[] = {{"settings-general", SettingsTab::general},
                {"settings-nudges", SettingsTab::nudges},
                {"settings-calibration", SettingsTab::calibration},
                {"settings-privacy", SettingsTab::privacy},
                {"settings-mcp", SettingsTab::mcp},
                {"settings-subscription", SettingsTab::subscription},
                {"settings-account-guest", SettingsTab::account},
                {"settings-account-signed", SettingsTab::account}};
    for (const auto& c : tabs) EXPECT_EQ(as<FixtureScreen::Settings>(screen(c.name))->tab, c.tab) << c.name;

    EXPECT_TRUE(as<FixtureScreen::Settings>(screen("settings-general"))->launchAtLogin);
    EXPECT_TRUE(as<FixtureScreen::Settings>(screen("settings-nudges"))->nudgesEnabled);
    const auto calibration = as<FixtureScreen::Settings>(screen("settings-calibration"));
    ASSERT_TRUE(calibration->profile.has_value());
    // 2026-07-08 09:12 in the given calendar.
    EXPECT_EQ(calibration->profile->calibratedAt, instantFromUnixSeconds(1'783'501'920));
    EXPECT_EQ(calibration->profile->slouch, (SlouchSample{20.8, calibration->profile->calibratedAt}));
    EXPECT_EQ(calibration->profile->cameraID, "builtin");

    const auto signedIn = as<FixtureScreen::Settings>(screen("settings-account-signed"));
    ASSERT_TRUE(signedIn->account.has_value());
    EXPECT_TRUE(signedIn->notifyMeOptIn);
    EXPECT_EQ(signedIn->account->userID, "fixture");
    EXPECT_EQ(signedIn->account->signedInAt, instantFromUnixSeconds(1'783'641'600));  // 2026-07-10 00:00
    const auto guest = as<FixtureScreen::Settings>(screen("settings-account-guest"));
    EXPECT_FALSE(guest->account.has_value());
    EXPECT_FALSE(guest->notifyMeOptIn);
}

TEST(FixtureScreens, OnboardingGallery) {
    const struct {
        const char* name;
        OnboardingStep step;
        bool denied;
        bool noCamera;
    } cases[] = {
        {"ob-1", OnboardingStep::privacy, false, false},
        {"ob-2", OnboardingStep::cameraPermission, false, false},
        {"ob-2-denied", OnboardingStep::cameraPermission, true, false},
        {"ob-3", OnboardingStep::units, false, false},
        {"ob-4", OnboardingStep::frameCheck, false, false},
        {"ob-4-nocamera", OnboardingStep::frameCheck, false, true},
        {"ob-5", OnboardingStep::baseline, false, false},
        {"ob-6", OnboardingStep::tryIt, false, false},
        {"ob-7", OnboardingStep::nudgesOptIn, false, false},
        {"ob-8", OnboardingStep::done, false, false},
    };
    for (const auto& c : cases) {
        const auto onboarding = as<FixtureScreen::Onboarding>(screen(c.name));
        ASSERT_TRUE(onboarding.has_value()) << c.name;
        EXPECT_EQ(onboarding->entry, c.step) << c.name;
        EXPECT_EQ(onboarding->permissionDenied, c.denied) << c.name;
        EXPECT_EQ(onboarding->cameraMissing, c.noCamera) << c.name;
        EXPECT_EQ(onboarding->kg.has_value(), std::string(c.name) == "ob-6") << c.name;
    }
    EXPECT_EQ(as<FixtureScreen::Onboarding>(screen("ob-6"))->tiltDeg, 23);
    EXPECT_EQ(as<FixtureScreen::Onboarding>(screen("ob-6"))->kg, 15.0);
}

}  // namespace
}  // namespace ostrel::test
