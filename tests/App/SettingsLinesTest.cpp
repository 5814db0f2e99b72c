/*
 * Unit tests that pin the exact text of settings-screen lines: audit entries, calibration
 * subtitles, small labels and pill choices. They also cover strict tab-name parsing, the count of
 * set-aside corrupt day files, and the quoting and location of the launch-at-login desktop entry.
 * Most tests are tables that pair an input with its exact expected output, and SCOPED_TRACE labels
 * any failure with that case. One fixed instant and fixed-offset calendars keep the formatted
 * times independent of the machine's clock and time zone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Copy/Copy.hpp"
#include "DesignSystem/OstSwitch.hpp"
#include "Foundation/Calendar.hpp"
#include "Settings/SettingsView/LaunchAtLogin.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"
#include "Settings/SettingsView/SettingsTab.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

// 2025-07-08 09:12:00 UTC.
Instant july8At0912() {
    // Every timestamp in these tests comes from this one instant, so the formatted dates and times
    // are deterministic.
    return instantFromUnixSeconds(1'751'965'920);
}

TEST(SettingsLinesTest, AuditLineForEachKindOfEntry) {
    const FixedOffsetCalendar utc;
    // A +7200-second offset; the third audit case shows the same 09:12 UTC instant rendered as
    // 11:12.
    const FixedOffsetCalendar plusTwo(2 * 3600);
    struct Case {
        MCPAuditEntry entry;
        const Calendar* calendar;
        std::string line;
    };
    // A missing value renders as "default" and an integer value gains one decimal ("14.0"). The
    // success flag chooses ✓ or ✕, and the final text is copied after the mark.
    const Case cases[] = {
        {{july8At0912(), "all", std::nullopt, true, "reset_all"}, &utc, "07-08 09:12  all → default  ✓ reset_all"},
        {{july8At0912(), "heavy_enter_s", 14, true, "auto"}, &utc, "07-08 09:12  heavy_enter_s → 14.0  ✓ auto"},
        {{july8At0912(), "alpha", 0.25, true, "prompt"}, &plusTwo, "07-08 11:12  alpha → 0.25  ✓ prompt"},
        {{july8At0912(), "alpha", -3.5, false, "prompt"}, &utc, "07-08 09:12  alpha → -3.5  ✕ prompt"},
        {{july8At0912(), "alpha", std::nullopt, false, "timeout"}, &utc, "07-08 09:12  alpha → default  ✕ timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SettingsLines::auditLine(c.entry, *c.calendar), c.line);
    }
}

TEST(SettingsLinesTest, CalibrationSubtitles) {
    const FixedOffsetCalendar utc;
    // The cases expect the lean to be the slouch sample minus baselineNfDeg: 22.5 − 10 = 12.5, and
    // 7.75 − 10 = −2.25, shown as -2.2.
    CalibrationProfile profile;
    profile.baselineNfDeg = 10;
    profile.calibratedAt = july8At0912();
    CalibrationProfile leaning = profile;
    leaning.slouch = SlouchSample{22.5, july8At0912()};
    CalibrationProfile backwards = profile;
    backwards.slouch = SlouchSample{7.75, july8At0912()};
    struct Case {
        std::optional<CalibrationProfile> profile;
        std::string baseline;
        std::string slouch;
    };
    // With no profile, or no slouch sample, the slouch line falls back to the same
    // default-watch-mark text.
    const Case cases[] = {
        {std::nullopt, "Not calibrated yet", "Not captured — nudge line uses the default 12 kg watch mark."},
        {profile, "5.4 kg · calibrated Jul 8, 09:12", "Not captured — nudge line uses the default 12 kg watch mark."},
        {leaning, "5.4 kg · calibrated Jul 8, 09:12", "Captured · your usual lean is 12.5° — sets your nudge line."},
        {backwards, "5.4 kg · calibrated Jul 8, 09:12", "Captured · your usual lean is -2.2° — sets your nudge line."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slouch);
        EXPECT_EQ(SettingsLines::baselineSub(c.profile, utc), c.baseline);
        EXPECT_EQ(SettingsLines::slouchSub(c.profile), c.slouch);
    }
}

TEST(SettingsLinesTest, SmallTexts) {
    EXPECT_EQ(SettingsLines::versionBadge("1.2.0"), "1.2.0 · ON-DEVICE");
    // An empty version is shown as an em dash rather than left blank.
    EXPECT_EQ(SettingsLines::versionBadge(""), "— · ON-DEVICE");
    EXPECT_EQ(SettingsLines::cooldownChip(5), "5 min");
    EXPECT_EQ(SettingsLines::exportFileName(ExportFormat::csv), "ostrel-posture-export.csv");
    EXPECT_EQ(SettingsLines::exportFileName(ExportFormat::json), "ostrel-posture-export.json");
    EXPECT_EQ(SettingsLines::cameraSub(std::string("HD Webcam C270")), "HD Webcam C270");
    EXPECT_EQ(SettingsLines::cameraSub(std::nullopt), Copy::calCameraSub);
    // An empty camera name is treated like a missing one, so both fall back to the shared copy
    // string.
    EXPECT_EQ(SettingsLines::cameraSub(std::string()), Copy::calCameraSub);
}

TEST(SettingsLinesTest, PillChoicesMarkTheCurrentValueInLabelOrder) {
    auto choices = SettingsLines::pillChoices(SettingsLines::retentionLabels(), RetentionPolicy::forever);
    // The choices keep the order of retentionLabels, and only the entry whose value equals the
    // current policy is marked selected.
    ASSERT_EQ(choices.size(), 4u);
    const char* labels[] = {"30 d", "90 d", "1 y", "Keep all"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(choices[i].label, labels[i]);
        EXPECT_EQ(choices[i].selected, i == 3);
    }
    EXPECT_EQ(choices[0].value, RetentionPolicy::d30);
}

// Parsing is case-sensitive and does no trimming; the loop checks that every tab round-trips
// through rawValue.
TEST(SettingsLinesTest, TabsParseOnlyTheirExactRawValues) {
    EXPECT_EQ(settingsTab("calibration"), SettingsTab::calibration);
    EXPECT_EQ(settingsTab("Calibration"), std::nullopt);
    EXPECT_EQ(settingsTab("privacy "), std::nullopt);
    EXPECT_EQ(settingsTab(""), std::nullopt);
    for (SettingsTab tab : allCases<SettingsTab>()) EXPECT_EQ(settingsTab(rawValue(tab)), tab);
}

TEST(SettingsLinesTest, CorruptCountCountsOnlyTopLevelSetAsideNames) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "days" / "sub.corrupt");
    for (const char* name : {"2025-01-01.json.corrupt", "2025-01-01.json.corrupt-2", "2025-01-01.json.corrupt-10",
                             "2025-01-02.json", "x.corrupt", "x.CORRUPT", "corrupt.json", "x.corrupt-two"})
        std::ofstream(dir.path() / "days" / name) << "x";
    // Names the store never makes: no copy 1 by number, no leading zeros, nothing past the range of a number.
    for (const char* name : {"2025-01-01.json.corrupt-1", "2025-01-01.json.corrupt-02", "2025-01-01.json.corrupt-",
                             "2025-01-01.json.corrupt-99999999999999999999"})
        std::ofstream(dir.path() / "days" / name) << "x";
    // This nested file is not counted, because only direct entries of the folder are examined.
    std::ofstream(dir.path() / "days" / "sub.corrupt" / "deep.corrupt") << "x";
    // The five counted entries are three numbered .json.corrupt names, x.corrupt and the
    // sub.corrupt folder. Names differing in case, numbered names the store never makes, and a
    // non-numeric suffix are not counted.
    EXPECT_EQ(SettingsLines::countCorrupt(dir.path() / "days"), 5);  // the subfolder's own name counts
    // A missing folder or no folder at all yields zero rather than an error.
    EXPECT_EQ(SettingsLines::countCorrupt(dir.path() / "missing"), 0);
    EXPECT_EQ(SettingsLines::countCorrupt(std::nullopt), 0);
}

TEST(LaunchAtLoginTest, ExecArgumentIsQuotedForTheDesktopEntry) {
    struct Case {
        std::string path;
        std::string exec;
    };
    // The path is wrapped in double quotes. Each $, " and ` gets a two-backslash prefix, each
    // backslash becomes four, and each % is doubled.
    const Case cases[] = {
        {"/opt/Ostrel/OstrelPosture", R"("/opt/Ostrel/OstrelPosture")"},
        {"/home/a b/$HOME/100%/OstrelPosture", R"("/home/a b/\\$HOME/100%%/OstrelPosture")"},
        {R"(/x/"q"/`c`/back\slash)", R"("/x/\\"q\\"/\\`c\\`/back\\\\slash")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LaunchAtLogin::quoteExecArgument(c.path), c.exec);
    }
    // The entry text embeds the quoted path in a minimal desktop entry.
    EXPECT_EQ(LaunchAtLogin::entryText("/a b/$x%"),
              "[Desktop Entry]\nType=Application\nName=Ostrel Posture\nExec=\"/a b/\\\\$x%%\"\n");
}

TEST(LaunchAtLoginTest, EntryPathFollowsXdgConfigHome) {
    // Builds a fake environment lookup that answers only XDG_CONFIG_HOME and HOME.
    auto env = [](std::optional<std::string> xdg, std::optional<std::string> home) -> EnvLookup {
        return [=](const char* name) -> std::optional<std::string> {
            return std::string(name) == "XDG_CONFIG_HOME" ? xdg : std::string(name) == "HOME" ? home : std::nullopt;
        };
    };
    EXPECT_EQ(LaunchAtLogin::entryPath(env("/c", "/h")), "/c/autostart/OstrelPosture.desktop");
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
    EXPECT_EQ(LaunchAtLogin::entryPath(env("rel", "/h")), "/h/.config/autostart/OstrelPosture.desktop");
    EXPECT_EQ(LaunchAtLogin::entryPath(env(std::nullopt, "/h")), "/h/.config/autostart/OstrelPosture.desktop");
    // With neither variable set there is no path to use.
    EXPECT_EQ(LaunchAtLogin::entryPath(env(std::nullopt, std::nullopt)), std::nullopt);
}

}  // namespace
}  // namespace ostrel
