// Nudge routing: engine updates to the corner card, the desktop notification and the unload flash; the card's
// answers back to the engine; the nudge settings to the engine.
#include "App/NudgeRouting.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <array>
#include <string>
#include <vector>

#include "App/ContextObservation.hpp"
#include "CoordinatedPipeline.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "Grab.hpp"
#include "Nudge/L2BannerView.hpp"
#include "Nudge/L3NotificationController.hpp"
#include "Nudge/NudgePanelController.hpp"
#include "NudgeKinds.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::kLoadLead;

// A fatigue kind, used wherever a test needs an L3 decision whose kind differs from the load lead.
const NudgeKind kFatigue{NudgeKind::FatigueRecovery{82}};

// The kind's variant only: the engine picks its own figures.
std::string describe(const NudgeKind& kind) {
    // Indexed by the variant's alternative index, so the order must follow NudgeKind's
    // alternatives; at() throws for any index past the fourth.
    constexpr std::array names{"load", "fatigue", "agent", "teaching"};
    return names.at(kind.value.index());
}

// Exactly one card, of whatever kind the engine chose.
void expectOneCard(const std::vector<std::string>& calls) {
    ASSERT_EQ(calls.size(), 1u);
    // rfind from position 0 is a starts-with test: the one call must be a card, and a post or
    // flash fails.
    EXPECT_EQ(calls[0].rfind("card ", 0), 0u) << calls[0];
}

// Targets that write down each call; the notification is posted only when `authorised`.
struct Recorder {
    // Returned from postNotification. The router reads true as posted and false as a refusal,
    // after which it shows the card for the same kind.
    bool authorised = false;
    std::vector<std::string> calls;

    NudgeTargets targets() {
        return {.showCard = [this](const NudgeKind& kind) { calls.push_back("card " + describe(kind)); },
                .showFlash = [this](double kg) { calls.push_back(fmt::format("flash {}", kg)); },
                .postNotification =
                    [this](const NudgeKind& kind, const QString& body) {
                        // The router must pass the kind's notification body, so a wrong text fails
                        // here even though the call is still recorded.
                        EXPECT_EQ(body.toStdString(), bodyTextForNotification(kind));
                        calls.push_back("post " + describe(kind));
                        return authorised;
                    }};
    }
};

// Starts from the coordinator's initial update for a fixed day and device, so only the nudge and
// the unloaded weight differ between rows.
EngineUpdate updateWith(std::optional<NudgeDecision> nudge, std::optional<double> unloadedKg) {
    EngineUpdate update = PostureCoordinator::initialUpdate(DayKey{2026, 3, 2}, "device-1");
    update.nudge = std::move(nudge);
    update.unloadedKg = unloadedKg;
    return update;
}

// The expected vectors fix both which targets are called and their order: the card or post comes
// first, then the flash for an unload.
TEST(NudgeRoutingTest, EachUpdateReachesTheRightTargetsInOrder) {
    // A None decision carries its suppression reasons; the router shows nothing for it, yet an
    // unload in the same update still flashes.
    const NudgeDecision suppressed{NudgeDecision::None{{SuppressionReason::cooldown}}};
    struct Case {
        const char* name;
        EngineUpdate update;
        bool authorised;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"nothing", updateWith(std::nullopt, std::nullopt), true, {}},
        {"suppressed", updateWith(suppressed, std::nullopt), true, {}},
        {"suppressed with an unload", updateWith(suppressed, 9.0), true, {"flash 9"}},
        {"l2", updateWith(NudgeDecision{NudgeDecision::L2{kLoadLead}}, std::nullopt), true, {"card load"}},
        {"l3 authorised", updateWith(NudgeDecision{NudgeDecision::L3{kFatigue}}, std::nullopt), true, {"post fatigue"}},
        {"l3 not authorised",
         updateWith(NudgeDecision{NudgeDecision::L3{kFatigue}}, std::nullopt),
         false,
         {"post fatigue", "card fatigue"}},
        {"l2 and an unload",
         updateWith(NudgeDecision{NudgeDecision::L2{kLoadLead}}, 4.5),
         true,
         {"card load", "flash 4.5"}},
        {"l3 and an unload",
         updateWith(NudgeDecision{NudgeDecision::L3{kLoadLead}}, 4.5),
         true,
         {"post load", "flash 4.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder{.authorised = c.authorised, .calls = {}};
        // A fresh recorder for each row, so calls from one row never leak into the next.
        routeNudge(c.update, recorder.targets());
        EXPECT_EQ(recorder.calls, c.expected);
    }
}

// The real card and notification controller (no session bus here, so never authorised).
struct RealTargets {
    // The fake clock drives the manual timers, so the card's countdown moves only when the test
    // advances it.
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    NudgePanelController panel{timers};
    // The connection is named after no real bus, so posting fails and every L3 decision falls
    // through to the card.
    L3NotificationController notifications{QDBusConnection(QStringLiteral("no bus"))};
    std::vector<NudgeOutcome> outcomes;
    // Declared after panel, notifications and outcomes, so those exist when nudgeTargets takes
    // them; moving it up would hand it unbuilt members.
    NudgeTargets targets =
        nudgeTargets(panel, notifications, [this](NudgeOutcome outcome) { outcomes.push_back(outcome); });

    // The ASSERTs in this void helper return only from the helper; the calling test carries on
    // after a failure.
    void press(const char* name) {
        ASSERT_NE(panel.card(), nullptr);
        auto* button = test::findNamed<QAbstractButton>(*panel.card(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->click();
    }
};

// Four cards in a row. The first is an L3 that could not be posted. Each press closes its card, so
// the next route shows a new one, and the last card runs out its countdown to give ignored.
TEST(NudgeRoutingTest, CardAnswersArriveAsOutcomesAlsoForAnL3CardShownFirst) {
    RealTargets real;
    routeNudge(updateWith(NudgeDecision{NudgeDecision::L3{kFatigue}}, std::nullopt), real.targets);
    ASSERT_NE(real.panel.card(), nullptr);
    real.press("notNow");
    routeNudge(updateWith(NudgeDecision{NudgeDecision::L2{kLoadLead}}, std::nullopt), real.targets);
    real.press("falseAlarm");
    routeNudge(updateWith(NudgeDecision{NudgeDecision::L2{kLoadLead}}, std::nullopt), real.targets);
    real.press("close");
    routeNudge(updateWith(NudgeDecision{NudgeDecision::L2{kLoadLead}}, std::nullopt), real.targets);
    // Advancing by exactly the countdown length is enough for the card to time out and report
    // ignored.
    real.timers.advance(NudgePanelController::countdownS);
    EXPECT_EQ(real.outcomes, (std::vector<NudgeOutcome>{NudgeOutcome::notNow, NudgeOutcome::falseAlarm,
                                                        NudgeOutcome::closed, NudgeOutcome::ignored}));
}

// A failed post, called straight on the controller, must show the card with the same body the
// notification would have carried.
TEST(NudgeRoutingTest, ANotificationTheServiceRefusesShowsTheCardForItsKind) {
    RealTargets real;
    real.notifications.onPostFailed(kFatigue);
    ASSERT_NE(real.panel.card(), nullptr);
    EXPECT_EQ(real.panel.card()->bodyTextForNotification().toStdString(), bodyTextForNotification(kFatigue));
    real.press("notNow");
    EXPECT_EQ(real.outcomes, std::vector<NudgeOutcome>{NudgeOutcome::notNow});
}

// A long heavy spell over a real engine and coordinator; the GUI side turns only once the engine has run it all.
struct HeavySpell {
    test::CoordinatedPipeline pipeline{true};
    Recorder recorder;

    HeavySpell() {
        // Holds the simulated posture at 45 degrees of tilt for as long as the spell runs.
        pipeline.harness.sim->apply(test::manualTilt(45));
        // Nudges on, with a five-minute cooldown and L3 off; the tests below expect the engine's
        // decision to arrive as a card.
        pipeline.harness.pipeline->apply(NudgeSettingsSnapshot{.enabled = true,
                                                               .style = NudgeStyle::standard,
                                                               .cooldownMinutes = 5,
                                                               .l3Enabled = false,
                                                               .teachingShown = true},
                                         std::nullopt);
    }
    // The router lives only for one run, so a second run starts a new router over the same engine
    // and recorder. settle() runs after the engine's seconds, so the GUI side handles queued
    // updates only once they have all been produced.
    void run(NudgeTargets targets, double seconds = 120) {
        NudgeRouter router(*pipeline.coordinator, std::move(targets));
        router.start();
        pipeline.harness.run(seconds);
        pipeline.settle();
    }
};

// The engine may carry the same decision across several updates over 120 seconds; only one card
// may come of it.
TEST(NudgeRoutingTest, ADecisionCarriedIntoALaterUpdateStillShowsItsCardOnce) {
    HeavySpell spell;
    spell.run(spell.recorder.targets());
    expectOneCard(spell.recorder.calls);
}

TEST(NudgeRoutingTest, TheCardsAnswerReachesTheEngine) {
    HeavySpell spell;
    RealTargets real;
    NudgeTargets targets = nudgeTargets(real.panel, real.notifications, [&spell](NudgeOutcome outcome) {
        spell.pipeline.coordinator->recordNudgeOutcome(outcome);
    });
    // Takes a copy of targets, which still refer to real's panel and notifications, so both must
    // outlive the router.
    NudgeRouter router(*spell.pipeline.coordinator, targets);
    router.start();
    spell.pipeline.harness.run(120);
    spell.pipeline.settle();
    // The ledger's active entry shows a nudge the engine is waiting on. Pressing notNow sends an
    // outcome through recordNudgeOutcome, and after settling the entry is gone.
    ASSERT_TRUE(spell.pipeline.coordinator->latest().nudgeLedger.active.has_value());
    real.press("notNow");
    spell.pipeline.settle();
    EXPECT_FALSE(spell.pipeline.coordinator->latest().nudgeLedger.active.has_value());
}

TEST(NudgeRoutingTest, AnActiveContextMismatchKeepsTheEngineSilentUntilItClears) {
    HeavySpell spell;
    MonitoringPipeline* engine = spell.pipeline.harness.pipeline.get();
    // The forwarder fetches the engine through the lambda at each call rather than holding it.
    const auto forward = contextActivityForwarder([engine] { return engine; });
    forward(true);
    spell.run(spell.recorder.targets());
    EXPECT_TRUE(spell.recorder.calls.empty());
    // The recorder keeps its calls across both runs, so the later check counts everything seen
    // since the mismatch was raised.
    forward(false);
    spell.run(spell.recorder.targets());
    expectOneCard(spell.recorder.calls);
}

// ---- Nudge settings ----

struct SettingsPushRig {
    // Declared before settings, whose file lives inside this folder.
    test::TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    std::vector<std::pair<NudgeSettingsSnapshot, std::optional<QuietHours>>> pushes;
    // Records each pushed snapshot with the quiet hours sent beside it.
    NudgeSettingsPush push{settings, [this](NudgeSettingsSnapshot snapshot, std::optional<QuietHours> quiet) {
                               pushes.emplace_back(snapshot, quiet);
                           }};
};

// Pushes come through posted events: several setters before one sendPostedEvents give a single
// push.
TEST(NudgeSettingsPushTest, OnePushAtStartAndOnePerTurnOfChanges) {
    SettingsPushRig rig;
    rig.push.start();
    ASSERT_EQ(rig.pushes.size(), 1u);
    EXPECT_EQ(rig.pushes[0].first, nudgeSettingsOf(rig.settings));

    // A span that crosses midnight, 1320 to 420 minutes.
    const QuietHours quiet{.startMinute = 22 * 60, .endMinute = 7 * 60};
    rig.settings.setQuietHours(quiet);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(rig.pushes.size(), 2u);
    EXPECT_EQ(rig.pushes[1].second, quiet);
    // Quiet hours travel beside the snapshot, so changing them leaves the snapshot itself equal to
    // the first one.
    EXPECT_EQ(rig.pushes[1].first, rig.pushes[0].first);

    rig.settings.setNudgesEnabled(!rig.settings.nudgesEnabled());
    rig.settings.setCooldownMinutes(15);
    rig.settings.setL3Enabled(true);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(rig.pushes.size(), 3u);
    EXPECT_EQ(rig.pushes[2].first, nudgeSettingsOf(rig.settings));
    EXPECT_EQ(rig.pushes[2].first.cooldownMinutes, 15);
    EXPECT_TRUE(rig.pushes[2].first.l3Enabled);

    // A setting the engine does not read pushes nothing.
    rig.settings.setSoundEnabled(!rig.settings.soundEnabled());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.pushes.size(), 3u);
}

// Turning nudges on stamps the engine's opt-in time. A later off and on, a minute further along
// the clock, must keep the first stamp.
TEST(NudgeSettingsPushTest, SwitchingNudgesOnStampsTheEnginesOptInTimeOnce) {
    test::TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    settings.setNudgesEnabled(false);
    test::CoordinatedPipeline pipeline;
    NudgeSettingsPush push(settings, [&](NudgeSettingsSnapshot snapshot, std::optional<QuietHours> quiet) {
        pipeline.harness.pipeline->apply(snapshot, quiet);
    });
    push.start();
    pipeline.settle();
    // latest() shows the ledger only after an update has been published and settled, so each check
    // follows a publish.
    pipeline.publishUpdate();
    pipeline.settle();
    EXPECT_FALSE(pipeline.coordinator->latest().nudgeLedger.optInAt.has_value());
    settings.setNudgesEnabled(true);
    pipeline.settle();
    pipeline.publishUpdate();
    pipeline.settle();
    const std::optional<Instant> stamped = pipeline.coordinator->latest().nudgeLedger.optInAt;
    ASSERT_TRUE(stamped.has_value());
    // Moves the engine clock, so a second stamp would differ from the first and the final equality
    // would fail.
    pipeline.harness.clock.advance(60);
    settings.setNudgesEnabled(false);
    pipeline.settle();
    settings.setNudgesEnabled(true);
    pipeline.settle();
    pipeline.publishUpdate();
    pipeline.settle();
    EXPECT_EQ(pipeline.coordinator->latest().nudgeLedger.optInAt, stamped);
}

}  // namespace
}  // namespace ostrel
