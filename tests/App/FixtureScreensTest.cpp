/*
 * Checks the table that maps gallery names to screens. fixtureScreen turns a name into one
 * alternative of the FixtureScreen variant and fills in its values, here at a fixed instant and a
 * UTC calendar so the results can be compared exactly. as<Case> picks out one alternative and
 * listedOf<Case> collects every listed name that yields it. Each family test compares its own
 * table with listedOf, so a name added to fixtureNames without a test case, or a test case that is
 * not listed, fails. The first test ties every name to a kind through its prefix.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "App/FixtureScreens.hpp"
#include "App/FixtureValues.hpp"

namespace ostrel::test {
namespace {

// An offset of zero, so calendar-based fixtures are computed in UTC.
const FixedOffsetCalendar utc(0);
// A fixed "now", so fixtures built from it can be compared exactly; for example, state-lowpower's
// next burst must be now + 42 s.
const Instant now = instantFromUnixSeconds(1'800'000'000);

std::optional<FixtureScreen> screen(std::string_view name) {
    return fixtureScreen(name, now, utc);
}

template <typename Case>
std::optional<Case> as(const std::optional<FixtureScreen>& shown) {
    // Both an unknown name (an empty optional) and a screen of another kind give nullopt, so a
    // test that expects a value fails on either.
    const Case* found = shown ? std::get_if<Case>(&shown->value) : nullptr;
    return found ? std::optional<Case>(*found) : std::nullopt;
}

// The listed names whose screen is a `Case`.
template <typename Case>
std::set<std::string> listedOf() {
    // Runs every listed name through fixtureScreen, so this set is exactly the listed names whose
    // screen is Case.
    std::set<std::string> names;
    for (std::string_view name : fixtureNames())
        if (as<Case>(screen(name))) names.emplace(name);
    return names;
}

template <typename Table>
std::set<std::string> namesOf(const Table& cases) {
    std::set<std::string> names;
    // A std::set drops duplicates, so two table rows with the same name would hide one listed name
    // from the comparison.
    for (const auto& c : cases) names.emplace(c.name);
    return names;
}

// The screen kind a name's family stands for: the gallery's names say what they show.
std::optional<std::size_t> familyKind(std::string_view name) {
    const auto kind = [](auto alternative) {
        // A default-constructed alternative is wrapped only to read its variant index, which is
        // what fixtureScreen's result is compared against.
        return std::optional<std::size_t>(FixtureScreen{alternative}.value.index());
    };
    // A name matching no rule gives nullopt, which never equals an index, so a listed name outside
    // every known family fails below.
    if (name.starts_with("popover-") || name.starts_with("state-") || name == "fake-door")
        return kind(FixtureScreen::Popover{});
    if (name.starts_with("peek")) return kind(FixtureScreen::Peek{});
    if (name.starts_with("l2-")) return kind(FixtureScreen::NudgeCard{});
    if (name.starts_with("dashboard")) return kind(FixtureScreen::Dashboard{});
    if (name == "sign-in" || name == "create-account") return kind(FixtureScreen::SignIn{});
    if (name.starts_with("settings-")) return kind(FixtureScreen::Settings{});
    if (name.starts_with("ob-")) return kind(FixtureScreen::Onboarding{});
    if (name == "menubar-watch") return kind(FixtureScreen::MenuBar{});
    if (name == "unload-flash") return kind(FixtureScreen::UnloadFlash{});
    if (name == "teaching-card") return kind(FixtureScreen::TeachingCard{});
    return std::nullopt;
}

// Each family's test below names exactly the listed names of its family; this one checks that every listed name,
// once each, shows the kind of screen its family stands for, and that every kind is shown.
TEST(FixtureScreens, EveryListedNameShowsItsFamilysScreenAndNothingElseDoes) {
    std::set<std::string> listed;
    std::set<std::size_t> kindsShown;
    for (std::string_view name : fixtureNames()) {
        // emplace returns false as its second member when the name is already in the set, which is
        // how a duplicate in fixtureNames is caught.
        EXPECT_TRUE(listed.emplace(name).second) << "listed twice: " << name;
        const auto shown = screen(name);
        ASSERT_TRUE(shown.has_value()) << name;
        EXPECT_EQ(familyKind(name), shown->value.index()) << name;
        kindsShown.insert(shown->value.index());
    }
    // With each index counted once, this equals the variant's alternative count only if every kind
    // of screen appears in the gallery.
    EXPECT_EQ(kindsShown.size(), std::variant_size_v<decltype(FixtureScreen::value)>);

    // Whole names only, in their own letter case.
    for (std::string_view name : {"", "Dashboard", "DASHBOARD", "dashboard ", " dashboard", "dash", "ob-9", "settings-",
                                  "state-", "ob-2-Denied", "settings-account", "popover", "popover-good\n"}) {
        // Each of these is a near miss: wrong letter case, surrounding spaces, a bare prefix, an
        // unknown step or tab, or a trailing newline. All of them must be rejected, since matching
        // is exact.
        EXPECT_FALSE(screen(name).has_value()) << '"' << name << '"';
    }
}

TEST(FixtureScreens, PopoverAndPeekNames) {
    using Preset = FixtureValues::Preset;
    // Built once and shared by popover-watch, fake-door and peek, since these three must carry
    // equal updates.
    const EngineUpdate watch = FixtureValues::presetFixture(Preset::watch);
    const struct {
        std::string name;
        EngineUpdate update;
        // Every popover uses the main route except fake-door, which shows the watch update on the
        // fakeDoor route.
        PopoverRoute route = PopoverRoute::main;
    } popovers[] = {
        {"popover-good", FixtureValues::presetFixture(Preset::good)},
        {"popover-watch", watch},
        {"popover-heavy", FixtureValues::presetFixture(Preset::heavy)},
        {"popover-unknown", FixtureValues::popoverUnknownFixture()},
        {"popover-paused", FixtureValues::pausedFixture()},
        {"popover-auto", FixtureValues::autoBaselineFixture()},
        {"fake-door", watch, PopoverRoute::fakeDoor},
        {"state-away", FixtureValues::stateFixture("state-away", now)},
        {"state-unavailable", FixtureValues::stateFixture("state-unavailable", now)},
        {"state-clamshell", FixtureValues::stateFixture("state-clamshell", now)},
        {"state-lowpower", FixtureValues::stateFixture("state-lowpower", now)},
        {"state-uncalibrated", FixtureValues::stateFixture("state-uncalibrated", now)},
        {"state-collecting", FixtureValues::collectingFixture()},
    };
    for (const auto& c : popovers) {
        const auto shown = as<FixtureScreen::Popover>(screen(c.name));
        ASSERT_TRUE(shown.has_value()) << c.name;
        EXPECT_EQ(shown->route, c.route) << c.name;
        EXPECT_EQ(shown->update, c.update) << c.name;
    }
    // Comparing the sets works both ways: a table row that is not listed fails, and a listed
    // popover name the table leaves out fails too.
    EXPECT_EQ(namesOf(popovers), listedOf<FixtureScreen::Popover>());
    // The low-power fixture takes its next burst from the given now, here now + 42 s.
    EXPECT_EQ(as<FixtureScreen::Popover>(screen("state-lowpower"))->update.nextBurstAt, addSeconds(now, 42));

    const struct {
        std::string name;
        EngineUpdate update;
    } peeks[] = {{"peek", watch}, {"peek-paused", FixtureValues::pausedFixture()}};
    for (const auto& c : peeks) EXPECT_EQ(as<FixtureScreen::Peek>(screen(c.name))->update, c.update) << c.name;
    EXPECT_EQ(namesOf(peeks), listedOf<FixtureScreen::Peek>());
}

TEST(FixtureScreens, NudgeDashboardAndSignInNames) {
    // Banner and hovered share this load lead and differ only in their hovered flag.
    const NudgeKind lead{NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}};
    const struct {
        std::string name;
        NudgeKind kind;
        bool hovered;
    } cards[] = {
        {"l2-banner", lead, false},
        {"l2-hovered", lead, true},
        {"l2-high-fatigue", NudgeKind{NudgeKind::FatigueRecovery{84}}, false},
        {"l2-agent",
         NudgeKind{NudgeKind::Agent{"Claude Code", "Long heavy stretch while we refactor — worth a 60-second reset?"}},
         false},
    };
    for (const auto& c : cards) {
        const auto card = as<FixtureScreen::NudgeCard>(screen(c.name));
        ASSERT_TRUE(card.has_value()) << c.name;
        EXPECT_EQ(card->kind, c.kind) << c.name;
        EXPECT_EQ(card->hovered, c.hovered) << c.name;
    }
    EXPECT_EQ(namesOf(cards), listedOf<FixtureScreen::NudgeCard>());
    // The UnloadFlash case is checked here because its family has a single name.
    EXPECT_DOUBLE_EQ(as<FixtureScreen::UnloadFlash>(screen("unload-flash"))->droppedKg, 9.0);

    const auto dashboard = as<FixtureScreen::Dashboard>(screen("dashboard"));
    ASSERT_TRUE(dashboard.has_value());
    EXPECT_EQ(dashboard->streak, (StreakInfo{6, 11}));
    // The dashboard uses its own fixed instant, not the `now` passed in; only dashboard-empty
    // takes `now`, as the check below shows.
    EXPECT_EQ(dashboard->now, instantFromUnixSeconds(1'752'219'720));
    EXPECT_TRUE(dashboard->yesterday.has_value());
    const auto empty = as<FixtureScreen::Dashboard>(screen("dashboard-empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->yesterday.has_value());
    EXPECT_EQ(empty->now, now);
    // The empty dashboard also has no yesterday and no buckets today.
    EXPECT_TRUE(empty->update.todayLedger.buckets.empty());
    EXPECT_EQ(listedOf<FixtureScreen::Dashboard>(), (std::set<std::string>{"dashboard", "dashboard-empty"}));

    const struct {
        std::string name;
        bool creating;
    } signIns[] = {{"sign-in", false}, {"create-account", true}};
    // The result of as<> is dereferenced without a check, so an unlisted or wrong-kind name here
    // would not fail cleanly.
    for (const auto& c : signIns) EXPECT_EQ(as<FixtureScreen::SignIn>(screen(c.name))->creating, c.creating) << c.name;
    EXPECT_EQ(namesOf(signIns), listedOf<FixtureScreen::SignIn>());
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
    // Two names map to the account tab; they differ in whether an account is present and in
    // notifyMeOptIn.
    for (const auto& c : tabs) EXPECT_EQ(as<FixtureScreen::Settings>(screen(c.name))->tab, c.tab) << c.name;
    EXPECT_EQ(namesOf(tabs), listedOf<FixtureScreen::Settings>());

    EXPECT_TRUE(as<FixtureScreen::Settings>(screen("settings-general"))->launchAtLogin);
    EXPECT_TRUE(as<FixtureScreen::Settings>(screen("settings-nudges"))->nudgesEnabled);
    const auto calibration = as<FixtureScreen::Settings>(screen("settings-calibration"));
    ASSERT_TRUE(calibration->profile.has_value());
    // 2026-07-08 09:12 in the given calendar.
    EXPECT_EQ(calibration->profile->calibratedAt, instantFromUnixSeconds(1'783'501'920));
    // The slouch sample is stamped with the calibration instant itself.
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
        // Only ob-6, the try-it page, carries a load in kg; every other step has none.
        EXPECT_EQ(onboarding->kg.has_value(), std::string(c.name) == "ob-6") << c.name;
    }
    EXPECT_EQ(namesOf(cases), listedOf<FixtureScreen::Onboarding>());
    EXPECT_EQ(as<FixtureScreen::Onboarding>(screen("ob-6"))->tiltDeg, 23);
    EXPECT_EQ(as<FixtureScreen::Onboarding>(screen("ob-6"))->kg, 15.0);
}

}  // namespace
}  // namespace ostrel::test
