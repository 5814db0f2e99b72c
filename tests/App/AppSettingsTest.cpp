/*
 * Tests AppSettings against real INI files in a temporary directory. Each launch opens a file
 * through openSettingsFile and builds a fresh AppSettings, so values are read once at construction
 * and every assignment goes straight to disk. The cases check the defaults of an empty file and
 * how each stored text is parsed: words are case-sensitive, integers must be exact, and some keys
 * must be byte arrays while others must be plain text. They also check that assignments write
 * their key at once, that clearing an optional removes its key, and which setters signal only on a
 * real change. The last case shows the weight-unit default following LC_MEASUREMENT.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSettings>
#include <functional>
#include <optional>
#include <string>

#include "ScopedOverrides.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::ScopedEnv;

// The unit default follows LC_MEASUREMENT; LC_ALL would override it.
struct MeasurementLocale {
    explicit MeasurementLocale(const char* name) : measurement("LC_MEASUREMENT", name) {}
    // Declared before `measurement`, so it is built first and destroyed last: LC_ALL is unset
    // before LC_MEASUREMENT is set, and it is restored only after LC_MEASUREMENT is.
    ScopedEnv all{"LC_ALL", std::nullopt};
    ScopedEnv measurement;
};

// Each test owns a temporary directory and a pinned measurement locale, and reads its settings
// through fresh AppSettings objects built on files in that directory.
class AppSettingsTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir / "OstrelPosture.conf"; }
    // Static and independent of the fixture, so a test can open any path. The store is passed into
    // the new AppSettings, which reads the file at this point.
    static std::unique_ptr<AppSettings> launchFrom(const std::filesystem::path& path) {
        return std::make_unique<AppSettings>(openSettingsFile(QString::fromStdString(path.string())));
    }
    // Several launches on this one path let a test see what an earlier AppSettings wrote to it.
    std::unique_ptr<AppSettings> launch() const { return launchFrom(file()); }
    // Every call writes a file of its own: Qt keeps a parsed file in memory and re-reads it only when its size
    // or time stamp changed, which two quick writes of the same length may not show.
    std::unique_ptr<AppSettings> launchOver(const std::string& lines) {
        // The counter makes the names launch-1.conf, launch-2.conf and so on, so no two calls in a
        // test share a file.
        const auto path = dir / ("launch-" + std::to_string(++launches) + ".conf");
        test::writeAll(path, "[General]\n" + lines);
        return launchFrom(path);
    }
    std::string fileText() const { return test::readAll(file()); }

    test::TempDir dir;
    // The en_US locale makes the unit default lb for every test that does not set its own locale.
    MeasurementLocale locale{"en_US.UTF-8"};
    // Used only by launchOver to number its files.
    int launches = 0;
};

// A present but empty file must read the same as one with no keys: every getter falls back to its
// default.
TEST_F(AppSettingsTest, AnEmptyFileGivesEveryDefault) {
    test::writeAll(file(), "");
    auto s = launch();
    EXPECT_FALSE(s->launchAtLogin());
    EXPECT_EQ(s->menuBarNumber(), MenuNumber::fatigue);
    EXPECT_EQ(s->menuBarIconStyle(), IconStyle::color);
    // lb here comes from the fixture's en_US measurement locale, not from a fixed default.
    EXPECT_EQ(s->unit(), WeightUnit::lb);
    EXPECT_FALSE(s->nudgesEnabled());
    EXPECT_EQ(s->nudgeStyle(), NudgeStyle::standard);
    EXPECT_EQ(s->cooldownMinutes(), 5);
    EXPECT_EQ(s->quietHours(), std::nullopt);
    EXPECT_FALSE(s->l3Enabled());
    EXPECT_FALSE(s->soundEnabled());
    EXPECT_EQ(s->retention(), RetentionPolicy::d90);
    EXPECT_TRUE(s->analyticsEnabled());
    EXPECT_FALSE(s->mcpEnabled());
    EXPECT_FALSE(s->onboardingCompleted());
    EXPECT_FALSE(s->teachingCardShown());
    EXPECT_FALSE(s->notifyMeOptIn());
    EXPECT_FALSE(s->mcpTuningAutoApprove());
    EXPECT_EQ(s->crashReporting(), CrashReportingChoice::ask);
    EXPECT_EQ(s->calibrationCameraID(), std::nullopt);
    EXPECT_EQ(s->calibrationDisplaySignature(), std::nullopt);
}

TEST_F(AppSettingsTest, StoredTextsReadByTheTextRules) {
    using Check = std::function<void(const AppSettings&)>;
    // Parsing rules shown by the table. Booleans accept only "true"/"1" and "false"/"0", so
    // "TRUE", "yes", "no" and "2" keep the key's default. Integers must be plain decimal text that
    // fits an int: "-3" and "0" are kept, but "7.5", "+4", "-" and 2147483648 (one past the
    // largest 32-bit int) fall back to 5. Enum names are case-sensitive, and unknown names or the
    // "@Invalid()" form give the default. A quoted value keeps a comma inside one string.
    const struct {
        std::string key;
        std::string stored;
        Check check;
    } cases[] = {
        {"ostrel.launchAtLogin", "true", [](auto& s) { EXPECT_TRUE(s.launchAtLogin()); }},
        {"ostrel.launchAtLogin", "1", [](auto& s) { EXPECT_TRUE(s.launchAtLogin()); }},
        {"ostrel.launchAtLogin", "TRUE", [](auto& s) { EXPECT_FALSE(s.launchAtLogin()); }},
        {"ostrel.launchAtLogin", "yes", [](auto& s) { EXPECT_FALSE(s.launchAtLogin()); }},
        {"ostrel.nudgesOptIn", "true", [](auto& s) { EXPECT_TRUE(s.nudgesEnabled()); }},
        {"ostrel.mcpTuningAutoApprove", "1", [](auto& s) { EXPECT_TRUE(s.mcpTuningAutoApprove()); }},
        {"ostrel.analyticsEnabled", "false", [](auto& s) { EXPECT_FALSE(s.analyticsEnabled()); }},
        {"ostrel.analyticsEnabled", "0", [](auto& s) { EXPECT_FALSE(s.analyticsEnabled()); }},
        {"ostrel.analyticsEnabled", "no", [](auto& s) { EXPECT_TRUE(s.analyticsEnabled()); }},
        {"ostrel.analyticsEnabled", "2", [](auto& s) { EXPECT_TRUE(s.analyticsEnabled()); }},
        {"ostrel.cooldownMinutes", "10", [](auto& s) { EXPECT_EQ(s.cooldownMinutes(), 10); }},
        {"ostrel.cooldownMinutes", "0", [](auto& s) { EXPECT_EQ(s.cooldownMinutes(), 0); }},
        {"ostrel.cooldownMinutes", "-3", [](auto& s) { EXPECT_EQ(s.cooldownMinutes(), -3); }},
        {"ostrel.cooldownMinutes", "7.5", [](auto& s) { EXPECT_EQ(s.cooldownMinutes(), 5); }},
        {"ostrel.cooldownMinutes", "+4", [](auto& s) { EXPECT_EQ(s.cooldownMinutes(), 5); }},
        {"ostrel.cooldownMinutes", "2147483648", [](auto& s) { EXPECT_EQ(s.cooldownMinutes(), 5); }},
        {"ostrel.cooldownMinutes", "-", [](auto& s) { EXPECT_EQ(s.cooldownMinutes(), 5); }},
        {"ostrel.nudgeStyle", "Gentle", [](auto& s) { EXPECT_EQ(s.nudgeStyle(), NudgeStyle::standard); }},
        {"ostrel.nudgeStyle", "gentle", [](auto& s) { EXPECT_EQ(s.nudgeStyle(), NudgeStyle::gentle); }},
        {"ostrel.unit", "KG", [](auto& s) { EXPECT_EQ(s.unit(), WeightUnit::lb); }},
        {"ostrel.unit", "kg", [](auto& s) { EXPECT_EQ(s.unit(), WeightUnit::kg); }},
        {"ostrel.retention", "d60", [](auto& s) { EXPECT_EQ(s.retention(), RetentionPolicy::d90); }},
        {"ostrel.retention", "@Invalid()", [](auto& s) { EXPECT_EQ(s.retention(), RetentionPolicy::d90); }},
        {"ostrel.retention", "forever", [](auto& s) { EXPECT_EQ(s.retention(), RetentionPolicy::forever); }},
        {"ostrel.crashReporting", "sometimes",
         [](auto& s) { EXPECT_EQ(s.crashReporting(), CrashReportingChoice::ask); }},
        {"ostrel.crashReporting", "never", [](auto& s) { EXPECT_EQ(s.crashReporting(), CrashReportingChoice::never); }},
        {"ostrel.menuBarNumber", "1", [](auto& s) { EXPECT_EQ(s.menuBarNumber(), MenuNumber::fatigue); }},
        {"ostrel.menuBarNumber", "liveLoad", [](auto& s) { EXPECT_EQ(s.menuBarNumber(), MenuNumber::liveLoad); }},
        {"ostrel.menuBarIconStyle", "template", [](auto& s) { EXPECT_EQ(s.menuBarIconStyle(), IconStyle::template_); }},
        {"ostrel.quietHours", R"ini("@ByteArray({\"end_minute\":420,\"start_minute\":1320})")ini",
         [](auto& s) {
             // Only a byte array holding both start_minute and end_minute gives a value. A missing
             // key, or the same JSON stored as text, reads as nullopt.
             EXPECT_EQ(s.quietHours(), (QuietHours{1320, 420}));
         }},
        {"ostrel.quietHours", R"ini("@ByteArray({\"start_minute\":1320})")ini",
         [](auto& s) { EXPECT_EQ(s.quietHours(), std::nullopt); }},
        {"ostrel.quietHours", R"ini("{\"end_minute\":420,\"start_minute\":1320}")ini",
         [](auto& s) { EXPECT_EQ(s.quietHours(), std::nullopt); }},  // text, not a byte array
        {"ostrel.calibrationCameraID", "usb-046d-0825",
         [](auto& s) { EXPECT_EQ(s.calibrationCameraID(), "usb-046d-0825"); }},
        {"ostrel.calibrationCameraID", "@ByteArray(usb-046d-0825)",
         [](auto& s) { EXPECT_EQ(s.calibrationCameraID(), std::nullopt); }},
        {"ostrel.calibrationDisplaySignature", R"("BOE 0x0A2B, DEL U2720Q")",
         [](auto& s) { EXPECT_EQ(s.calibrationDisplaySignature(), "BOE 0x0A2B, DEL U2720Q"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.stored);
        // Each case is one key line under [General] in a file of its own, so earlier cases cannot
        // leak into later ones.
        c.check(*launchOver(c.key + "=" + c.stored + "\n"));
    }
}

// No file exists at file() yet, so its creation shows the first write.
TEST_F(AppSettingsTest, NothingIsWrittenUntilAPropertyIsAssigned) {
    auto s = launch();
    // The file is still absent afterwards, so this setter writes nothing.
    s->setRetentionWaiting(true);  // a state of this launch, not a setting
    EXPECT_FALSE(std::filesystem::exists(file()));
    s->setCooldownMinutes(5);  // the value it already has: the key is still written
    // Writing happens even when the value is unchanged, and the key lands in the [General] group.
    EXPECT_THAT(fileText(), HasSubstr("[General]\nostrel.cooldownMinutes=5\n"));
}

// The file text is checked right after the setters, with no explicit sync call, so each assignment
// must write at once. A second AppSettings built while `s` still lives must then read the same
// values back.
TEST_F(AppSettingsTest, AssignmentsAreInTheFileAtOnceAndReadBackByTheNextLaunch) {
    auto s = launch();
    s->setQuietHours(QuietHours{1320, 420});
    s->setMenuBarIconStyle(IconStyle::template_);
    s->setMenuBarNumber(MenuNumber::liveLoad);
    s->setNudgesEnabled(true);
    s->setAnalyticsEnabled(false);
    s->setCooldownMinutes(-3);
    s->setCalibrationDisplaySignature("BOE 0x0A2B, DEL U2720Q");
    s->setCalibrationCameraID("usb-046d-0825");

    const std::string text = fileText();
    EXPECT_THAT(text, HasSubstr(R"ini(ostrel.quietHours="@ByteArray({\"end_minute\":420,\"start_minute\":1320})")ini"));
    EXPECT_THAT(text, HasSubstr("ostrel.menuBarIconStyle=template\n"));
    EXPECT_THAT(text, HasSubstr("ostrel.menuBarNumber=liveLoad\n"));
    EXPECT_THAT(text, HasSubstr("ostrel.nudgesOptIn=true\n"));
    EXPECT_THAT(text, HasSubstr("ostrel.analyticsEnabled=false\n"));
    EXPECT_THAT(text, HasSubstr("ostrel.cooldownMinutes=-3\n"));

    auto next = launch();
    EXPECT_EQ(next->quietHours(), (QuietHours{1320, 420}));
    EXPECT_EQ(next->menuBarIconStyle(), IconStyle::template_);
    EXPECT_EQ(next->menuBarNumber(), MenuNumber::liveLoad);
    EXPECT_TRUE(next->nudgesEnabled());
    EXPECT_FALSE(next->analyticsEnabled());
    EXPECT_EQ(next->cooldownMinutes(), -3);
    EXPECT_EQ(next->calibrationDisplaySignature(), "BOE 0x0A2B, DEL U2720Q");
    EXPECT_EQ(next->calibrationCameraID(), "usb-046d-0825");

    // Clearing an optional removes its key from the file instead of storing an empty value; the
    // display signature, which was not cleared, survives into the third launch.
    s->setQuietHours(std::nullopt);
    s->setCalibrationCameraID(std::nullopt);
    EXPECT_THAT(fileText(), Not(HasSubstr("ostrel.quietHours")));
    EXPECT_THAT(fileText(), Not(HasSubstr("ostrel.calibrationCameraID")));
    auto third = launch();
    EXPECT_EQ(third->quietHours(), std::nullopt);
    EXPECT_EQ(third->calibrationCameraID(), std::nullopt);
    EXPECT_EQ(third->calibrationDisplaySignature(), "BOE 0x0A2B, DEL U2720Q");
}

// Counts signals per setter. Nudge style and camera ID signal only when the value differs, though
// the key is still written.
TEST_F(AppSettingsTest, OnlyChangesSignalButQuietHoursAlwaysDo) {
    auto s = launch();
    int styleSignals = 0;
    int quietSignals = 0;
    int cameraSignals = 0;
    QObject::connect(s.get(), &AppSettings::nudgeStyleChanged, [&] { ++styleSignals; });
    QObject::connect(s.get(), &AppSettings::quietHoursChanged, [&] { ++quietSignals; });
    QObject::connect(s.get(), &AppSettings::calibrationCameraIDChanged, [&] { ++cameraSignals; });

    // Standard is already the default, so the count stays 0 even though the key is written.
    s->setNudgeStyle(NudgeStyle::standard);
    EXPECT_EQ(styleSignals, 0);
    EXPECT_THAT(fileText(), HasSubstr("ostrel.nudgeStyle=standard\n"));
    s->setNudgeStyle(NudgeStyle::assertive);
    s->setNudgeStyle(NudgeStyle::assertive);
    EXPECT_EQ(styleSignals, 1);

    // Two equal values followed by two nullopts still give 4 signals, because quiet hours signal
    // on every call.
    s->setQuietHours(QuietHours{540, 690});
    s->setQuietHours(QuietHours{540, 690});
    s->setQuietHours(std::nullopt);
    s->setQuietHours(std::nullopt);
    EXPECT_EQ(quietSignals, 4);

    // The ID is already nullopt, so only the first "cam" changes it and signals.
    s->setCalibrationCameraID(std::nullopt);
    s->setCalibrationCameraID("cam");
    s->setCalibrationCameraID("cam");
    EXPECT_EQ(cameraSignals, 1);

    // Every setting of the keep period is the user's choice, also of the one it had.
    int retentionSignals = 0;
    int retentionChoices = 0;
    QObject::connect(s.get(), &AppSettings::retentionChanged, [&] { ++retentionSignals; });
    QObject::connect(s.get(), &AppSettings::retentionChosen, [&] { ++retentionChoices; });
    // d90 is the default, so retentionChanged fires only for d30, while retentionChosen fires for
    // both calls.
    s->setRetention(RetentionPolicy::d90);
    s->setRetention(RetentionPolicy::d30);
    EXPECT_EQ(retentionSignals, 1);
    EXPECT_EQ(retentionChoices, 2);
}

// A second store writes lb to the same file while `s` is alive. `s` keeps the kg it read at
// launch, and only a new launch sees lb.
TEST_F(AppSettingsTest, TheFileIsReadOnlyAtLaunch) {
    test::writeAll(file(), "[General]\nostrel.unit=kg\n");
    auto s = launch();
    auto other = openSettingsFile(QString::fromStdString(file().string()));
    other->store(SettingsKey::unit, QStringLiteral("lb"));
    EXPECT_EQ(s->unit(), WeightUnit::kg);
    EXPECT_EQ(launch()->unit(), WeightUnit::lb);
}

// "stone" is not a unit name, so each launch falls back to the locale default: lb for en_US and kg
// for en_GB and de_DE.
TEST_F(AppSettingsTest, TheUnitDefaultFollowsTheMeasurementLocale) {
    const struct {
        const char* locale;
        WeightUnit unit;
    } cases[] = {{"en_US.UTF-8", WeightUnit::lb}, {"en_GB.UTF-8", WeightUnit::kg}, {"de_DE.UTF-8", WeightUnit::kg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Replaces the fixture's locale for one iteration and restores it when the iteration ends.
        // launchOver gives each locale a new file, so nothing cached from an earlier launch is
        // reused.
        MeasurementLocale scoped(c.locale);
        EXPECT_EQ(launchOver("ostrel.unit=stone\n")->unit(), c.unit);
    }
}

}  // namespace
}  // namespace ostrel
