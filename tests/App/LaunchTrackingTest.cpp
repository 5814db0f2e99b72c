/*
 * Tests for launch tracking. noteLaunch reads the launched-before flag and the stored installation
 * moment from a settings file, writes them back, and returns an app-launched payload holding the
 * whole days since installation. readInstalledAt turns a stored value into an instant, or into
 * nothing. trackLaunch sends that payload as an analytics event stamped with the clock's time.
 * Each test reopens the settings file through the fixture, so a later check reads what an earlier
 * call wrote to the file.
 */
#include "App/LaunchTracking.hpp"

#include <gtest/gtest.h>

#include <QDateTime>

#include "../Engine/PipelineHarness.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel::test {
namespace {

struct LaunchTracking : ::testing::Test {
    // Every call opens a new handle on s.ini in the test's temporary folder, so each check reads
    // back what earlier handles stored.
    std::unique_ptr<SettingsFile> settings() {
        return openSettingsFile(QString::fromStdString((dir / "s.ini").string()));
    }

    TempDir dir;
    // The fixed starting instant. The expected stored strings below are this instant written in
    // UTC with milliseconds.
    FakeClock clock{instantFromUnixSeconds(1'772'442'000)};  // 2026-03-02T09:00:00Z
};

TEST_F(LaunchTracking, FirstLaunchIsMarkedAndStampsTheInstallation) {
    const AppLaunchedPayload payload = noteLaunch(*settings(), clock.now());
    EXPECT_TRUE(payload.firstLaunch);
    EXPECT_EQ(payload.daysSinceInstall, 0);
    auto stored = settings();
    EXPECT_EQ(stored->value(SettingsKey::launchedBefore).toString(), "true");
    EXPECT_EQ(stored->value(SettingsKey::installedAt).toString(), "2026-03-02T09:00:00.000Z");
}

TEST_F(LaunchTracking, LaterLaunchesCountWholeDaysSinceTheFirst) {
    noteLaunch(*settings(), clock.now());
    // Offsets after the first launch, each paired with its expected count. Partial days are
    // dropped, so 23 h gives 0, 25 h gives 1 and 49 h gives 2.
    const std::pair<double, std::int64_t> cases[] = {{23 * 3600.0, 0}, {25 * 3600.0, 1}, {49 * 3600.0, 2}};
    for (const auto& [afterS, days] : cases) {
        SCOPED_TRACE(afterS);
        const AppLaunchedPayload payload = noteLaunch(*settings(), addSeconds(clock.now(), afterS));
        EXPECT_FALSE(payload.firstLaunch);
        EXPECT_EQ(payload.daysSinceInstall, days);
    }
    // The installation moment stays the first launch's.
    EXPECT_EQ(settings()->value(SettingsKey::installedAt).toString(), "2026-03-02T09:00:00.000Z");
}

TEST_F(LaunchTracking, InstallationMomentThatIsNoDateIsReplacedByNow) {
    // The year 9999 is a date, but not one the clock can hold.
    for (const char* stored : {"yesterday", "", "1772442000", "9999-12-31T00:00:00.000Z"}) {
        SCOPED_TRACE(stored);
        // Each stored value cannot be read as a moment: free text, an empty string, bare Unix
        // seconds, or a date beyond the clock's range. With launchedBefore already true the launch
        // is not a first one, yet the moment is rewritten to now and the count is 0.
        settings()->store(SettingsKey::installedAt, QString(stored));
        settings()->store(SettingsKey::launchedBefore, true);
        const AppLaunchedPayload payload = noteLaunch(*settings(), clock.now());
        EXPECT_FALSE(payload.firstLaunch);
        EXPECT_EQ(payload.daysSinceInstall, 0);
        EXPECT_EQ(settings()->value(SettingsKey::installedAt).toString(), "2026-03-02T09:00:00.000Z");
    }
}

TEST_F(LaunchTracking, InstallationCenturiesAgoCountsTheLongestSpanTheClockHolds) {
    settings()->store(SettingsKey::installedAt, QString("1700-01-01T00:00:00.000Z"));
    settings()->store(SettingsKey::launchedBefore, true);
    const AppLaunchedPayload payload = noteLaunch(*settings(), clock.now());
    // 2^63 ns is 106751.99 days; 1700 to 2026 is further than that, never a negative count.
    EXPECT_EQ(payload.daysSinceInstall, 106'751);
    // A span too long for the clock is clamped to its longest span rather than rejected, so the
    // old stored moment stays as it was.
    EXPECT_EQ(settings()->value(SettingsKey::installedAt).toString(), "1700-01-01T00:00:00.000Z");
}

TEST_F(LaunchTracking, OtherDateFormsAreRead) {
    // Text without milliseconds is also read, and so is a QDateTime value. An empty QVariant gives
    // nullopt.
    EXPECT_EQ(readInstalledAt(QString("2026-03-01T09:00:00Z")), instantFromUnixSeconds(1'772'355'600));
    EXPECT_EQ(readInstalledAt(QDateTime::fromSecsSinceEpoch(1'772'355'600, Qt::UTC)),
              instantFromUnixSeconds(1'772'355'600));
    EXPECT_EQ(readInstalledAt(QVariant()), std::nullopt);
}

TEST_F(LaunchTracking, LaunchIsRecordedAsAppLaunchedAtTheClocksMoment) {
    ManualExecutor telemetry{clock};
    auto sink = std::make_shared<RecordingSink>();
    // Analytics runs its work on the manual executor, so the recording sink receives nothing until
    // runUntilIdle drains it.
    Analytics analytics(telemetry, sink, nullptr, false, Uuid::random());
    noteLaunch(*settings(), clock.now());
    // One day and one hour after the recorded installation, so the payload should count one whole
    // day.
    clock.advance(25 * 3600.0);

    trackLaunch(*settings(), analytics, clock);
    telemetry.runUntilIdle();

    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].name, EventName::appLaunched);
    EXPECT_EQ(sink->events[0].timestamp, clock.now());
    EXPECT_EQ(sink->events[0].params, payloadParams(AppLaunchedPayload{.firstLaunch = false, .daysSinceInstall = 1}));
}

}  // namespace
}  // namespace ostrel::test
