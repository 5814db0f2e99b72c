/*
 * Tests the Analytics hub against recording sinks on a manual executor that runs jobs only when
 * asked. Each tracked event is stamped with the run identifier and the given time. It is sent to
 * the local sink always, and to the remote only while enabled. Switching off sends the toggle
 * locally, then remotely, flushes once and drops the remote; switching on makes a new remote from
 * the factory. An identified account is kept but never put into events.
 */
#include "Analytics/Analytics.hpp"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RecordingSink.hpp"

namespace ostrel {
namespace {

using test::RecordingSink;
using ::testing::ElementsAre;

class AnalyticsTest : public ::testing::Test {
protected:
    // Timestamps are offsets from the fixture's start, so expected events can be built the same
    // way.
    Instant at(double seconds) { return addSeconds(start, seconds); }

    std::unique_ptr<Analytics> makeHub(bool enabled, std::shared_ptr<RecordingSink> withRemote) {
        // Tests pass either the fixture's remote or nullptr as the remote the hub starts with.
        return std::make_unique<Analytics>(executor, local, std::move(withRemote), enabled, runID);
    }

    FakeClock clock;
    // Jobs wait until runUntilIdle, which lets a test look between posting and delivery.
    ManualExecutor executor{clock};
    Instant start = clock.now();
    Uuid runID = Uuid::random();
    std::shared_ptr<RecordingSink> local = std::make_shared<RecordingSink>();
    std::shared_ptr<RecordingSink> remote = std::make_shared<RecordingSink>();
};

bool enabledParam(const AnalyticsEvent& event) {
    // std::get throws when the parameter is not a bool, which fails the test.
    return std::get<bool>(event.params.at("enabled"));
}

TEST_F(AnalyticsTest, TrackStampsTheRunIdentifierAndTheGivenTime) {
    auto hub = makeHub(true, remote);
    hub->track(AppLaunchedPayload{true, 0}, at(5));
    EXPECT_TRUE(local->events.empty());  // nothing happens outside a job of the executor
    executor.runUntilIdle();
    ASSERT_EQ(local->events.size(), 1u);
    EXPECT_EQ(
        local->events[0],
        (AnalyticsEvent{
            EventName::appLaunched, {{"first_launch", true}, {"days_since_install", std::int64_t{0}}}, runID, at(5)}));
    // The remote receives the identical event.
    EXPECT_EQ(remote->events, local->events);
}

TEST_F(AnalyticsTest, RemoteGivenWhileDisabledIsNotKeptEvenAfterSwitchingOnWithoutFactory) {
    auto hub = makeHub(false, remote);
    // With no factory, switching on leaves no remote; the one given at construction while disabled
    // was not kept.
    hub->setEnabled(true, nullptr, at(1));
    hub->track(DashboardOpenedPayload{}, at(2));
    executor.runUntilIdle();
    EXPECT_TRUE(hub->enabled());
    EXPECT_FALSE(hub->hasRemote());
    EXPECT_TRUE(remote->log.empty());
    // The local sink sees the toggle event first, then the tracked one.
    EXPECT_THAT(local->log, ElementsAre("send analytics_toggled", "send dashboard_opened"));
}

TEST_F(AnalyticsTest, SettingTheSameFlagRecordsNothing) {
    auto off = makeHub(false, nullptr);
    // Neither hub records a toggle, and the enabled hub keeps its remote.
    off->setEnabled(false, nullptr, at(1));
    auto on = makeHub(true, remote);
    on->setEnabled(
        true, [] { return std::make_shared<RecordingSink>(); }, at(1));
    executor.runUntilIdle();
    EXPECT_TRUE(local->log.empty());
    EXPECT_TRUE(remote->log.empty());
    EXPECT_TRUE(on->hasRemote());
}

TEST_F(AnalyticsTest, OptingOutMidStreamSendsTheSwitchOffAndOneFlushThenNothingMoreLeaves) {
    auto hub = makeHub(true, remote);
    hub->track(PopoverOpenedPayload{"monitoring", std::nullopt}, at(1));
    executor.runUntilIdle();
    // Events recorded right after the switch, even those already queued behind it, stay local.
    hub->setEnabled(false, nullptr, at(2));
    hub->track(DashboardOpenedPayload{}, at(3));
    executor.runUntilIdle();
    hub->track(SettingsOpenedPayload{"privacy"}, at(4));
    executor.runUntilIdle();

    // The remote sees exactly one flush after the toggle and none of the later events.
    EXPECT_THAT(remote->log, ElementsAre("send popover_opened", "send analytics_toggled", "flush"));
    ASSERT_EQ(remote->events.size(), 2u);
    EXPECT_FALSE(enabledParam(remote->events[1]));
    // The toggle carries the time passed to setEnabled.
    EXPECT_EQ(remote->events[1].timestamp, at(2));
    EXPECT_THAT(local->log, ElementsAre("send popover_opened", "send analytics_toggled", "send dashboard_opened",
                                        "send settings_opened"));
    EXPECT_EQ(local->events[1], remote->events[1]);
    EXPECT_FALSE(hub->enabled());
    EXPECT_FALSE(hub->hasRemote());
    EXPECT_EQ(remote.use_count(), 1);  // the hub let go of it
}

TEST_F(AnalyticsTest, SwitchOffEventIsSentLocallyBeforeTheRemoteSeesIt) {
    auto hub = makeHub(true, remote);
    std::vector<std::string> order;
    local->onSend = [&](const AnalyticsEvent&) { order.push_back("local"); };
    remote->onSend = [&](const AnalyticsEvent&) {
        order.push_back("remote");
        // While the remote is being told, the hub already counts as switched off.
        EXPECT_FALSE(hub->enabled());
        EXPECT_FALSE(hub->hasRemote());
    };
    hub->setEnabled(false, nullptr, at(1));
    executor.runUntilIdle();
    // The switch-off event reaches the local sink before the remote one.
    EXPECT_THAT(order, ElementsAre("local", "remote"));
}

TEST_F(AnalyticsTest, SwitchingOnWithFactoryMakesTheToggleTheNewRemotesFirstEvent) {
    auto hub = makeHub(false, nullptr);
    auto made = std::make_shared<RecordingSink>();
    int calls = 0;
    hub->setEnabled(
        true,
        [&] {
            ++calls;
            return made;
        },
        at(7));
    hub->track(ResumeUsedPayload{true}, at(8));
    executor.runUntilIdle();
    // The factory runs exactly once, and the toggle is the new remote's first event.
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(made->log, ElementsAre("send analytics_toggled", "send resume_used"));
    EXPECT_TRUE(enabledParam(made->events[0]));
    EXPECT_EQ(made->events[0], local->events[0]);
    EXPECT_EQ(local->events.size(), 2u);
}

TEST_F(AnalyticsTest, IdentifyStoresTheAccountButEventsNeverCarryIt) {
    auto hub = makeHub(true, remote);
    AccountInfo account{"user-1", std::string("a@example.org"), AuthProvider::email, at(0)};
    hub->identify(account);
    hub->track(DashboardOpenedPayload{}, at(1));
    executor.runUntilIdle();
    EXPECT_EQ(hub->account(), account);
    ASSERT_EQ(local->events.size(), 1u);
    // The event has no parameters at all, and its encoding contains no account identifier.
    EXPECT_TRUE(local->events[0].params.empty());
    auto text = local->events[0].encode();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value().find("user-1"), std::string::npos);
    // Identifying with nothing clears the stored account.
    hub->identify(std::nullopt);
    executor.runUntilIdle();
    EXPECT_EQ(hub->account(), std::nullopt);
}

}  // namespace
}  // namespace ostrel
