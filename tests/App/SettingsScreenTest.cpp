// Review images of the settings window's panes, in the states worth looking at.
#include <gtest/gtest.h>

#include <QLabel>
#include <fstream>

#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstSwitch.hpp"
#include "Grab.hpp"
#include "ScopedOverrides.hpp"
#include "Settings/SettingsView/SettingsBlocks.hpp"
#include "SettingsRig.hpp"
#include "TextInk.hpp"

namespace ostrel::test {
namespace {
namespace fs = std::filesystem;

// Builds a calibration profile with a baseline of 8 and a slouch sample of 20.5, stamped with the
// same instant as the calibration, so the calibration screenshot shows a filled profile rather
// than none.
CalibrationProfile fixtureProfile() {
    CalibrationProfile profile;
    profile.baselineNfDeg = 8;
    profile.slouch = SlouchSample{20.5, instantFromUnixSeconds(1'751'965'920)};
    profile.calibratedAt = instantFromUnixSeconds(1'751'965'920);
    return profile;
}

// One rig yields four screenshots, so it is set up for all of them at once: launch at login and
// nudges on, a fixed profile with a camera mismatch, and a camera-name lookup that finds no name.
// Pixel checks on the general pane come before the later tabs are shot.
TEST(SettingsScreenTest, GeneralNudgesCalibrationSubscription) {
    // With reduced motion the switch takes its end position at once, so the grab never catches the
    // knob part way along its slide.
    ScopedReducedMotion still(true);
    SettingsRig rig;
    rig.settings.setLaunchAtLogin(true);
    rig.settings.setNudgesEnabled(true);
    rig.context.fixtureProfile = fixtureProfile();
    rig.context.mismatch = ContextMismatch::cameraChanged;
    // The lookup returns an empty optional, so the calibration pane has no camera name to show.
    rig.context.defaultCameraName = [] { return std::optional<std::string>(); };
    SettingsView& view = rig.open(SettingsTab::general);
    QImage general = grabWidget(view);
    writeScreen(general, "settings-general");
    // The selected pill is raised in white; the switch's knob sits at its trailing end.
    auto* pills = findNamed<SettingsPills>(view, "pills-menuBarNumber");
    // The first pill's centre, mapped into view coordinates; the sample 20 px left and 6 px down
    // from it lands on the pill's body rather than its label.
    const QPoint pill = pills->pill(0)->mapTo(&view, pills->pill(0)->rect().center());
    EXPECT_TRUE(colourNear(pixelAt(general, pill.x() - 20, pill.y() + 6), OstColor::white));
    auto* launch = findNamed<OstSwitch>(view, "switch-launchAtLogin");
    // In the switch's own coordinates, (28, 12) is where the knob sits when on and (6, 12) is
    // track to its left; the 40x24 switch test below checks the same points.
    const QPoint knob = launch->mapTo(&view, QPoint(28, 12));
    EXPECT_TRUE(colourNear(pixelAt(general, knob.x(), knob.y()), OstColor::white));
    const QPoint track = launch->mapTo(&view, QPoint(6, 12));
    EXPECT_TRUE(colourNear(pixelAt(general, track.x(), track.y()), OstColor::stone950));

    view.selectTab(SettingsTab::nudges);
    writeScreen(view, "settings-nudges");
    view.selectTab(SettingsTab::calibration);
    writeScreen(view, "settings-calibration");
    view.selectTab(SettingsTab::subscription);
    writeScreen(view, "settings-subscription");
}

TEST(SettingsScreenTest, PrivacyWithDamagedFiles) {
    ScopedReducedMotion still(true);
    SettingsRig rig;
    // The two files ending in .json.corrupt are what the privacy pane counts for its damaged-file
    // notice; the view tests below check counts of 1 and 3.
    const fs::path days = rig.dir.path() / "days";
    fs::create_directories(days);
    for (const char* name : {"2025-01-01.json.corrupt", "2025-01-02.json.corrupt"}) std::ofstream(days / name) << "x";
    rig.context.daysDirectory = days;
    SettingsView& view = rig.open(SettingsTab::privacy);
    writeScreen(view, "settings-privacy");
}

TEST(SettingsScreenTest, PrivacyWhileEveryDayIsKept) {
    ScopedReducedMotion still(true);
    SettingsRig rig;
    // Setting the wait before the pane is made shows the retention pills with none selected.
    rig.settings.setRetentionWaiting(true);
    SettingsView& view = rig.open(SettingsTab::privacy);
    QImage image = grabWidget(view);
    writeScreen(image, "settings-privacy-keeping");
    // No pill is raised, not even the default's.
    auto* pills = findNamed<SettingsPills>(view, "pills-retention");
    for (int i = 0; i < pills->count(); ++i) {
        // The sample point is 6 px in from each pill's leading edge at half its height, on the
        // pill's own fill rather than on its text.
        const QPoint pill = pills->pill(i)->mapTo(&view, QPoint(6, pills->pill(i)->height() / 2));
        EXPECT_FALSE(colourNear(pixelAt(image, pill.x(), pill.y()), OstColor::white)) << i;
    }
}

// The darkest pixel in `area`: the full colour of a mark drawn on a light ground.
QColor darkestIn(const QImage& image, const QRect& area) {
    // Starting from the top-left pixel means a one-pixel area returns that pixel. Pixels are
    // compared by HSL lightness, and on a tie the first one found in row order is kept.
    QColor darkest = pixelAt(image, area.left(), area.top());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixelAt(image, x, y).lightness() < darkest.lightness()) darkest = pixelAt(image, x, y);
    return darkest;
}

// Both panes that carry benefit lists are checked, each with a fresh rig.
TEST(SettingsScreenTest, BenefitListsTickEachItemWithABoldBrandCheckMark) {
    ScopedReducedMotion still(true);
    for (SettingsTab tab : {SettingsTab::subscription, SettingsTab::account}) {
        SettingsRig rig;
        SettingsView& view = rig.open(tab);
        const QImage image = grabWidget(view);
        const QList<QLabel*> marks = view.findChildren<QLabel*>(QStringLiteral("benefitMark"));
        // The tab's number is streamed so a failure names the pane that had no marks.
        ASSERT_FALSE(marks.isEmpty()) << static_cast<int>(tab);
        for (QLabel* mark : marks) {
            SCOPED_TRACE(static_cast<int>(tab));
            const QRect area(mark->mapTo(&view, QPoint(0, 0)), mark->size());
            // The area's top-left pixel is taken as the ground colour the ink is measured against.
            const QRect ink = inkBounds(image, area, pixelAt(image, area.left(), area.top()), 12);
            const QColor strongest = darkestIn(image, area);
            // A bold stroke has pixels of the full brand colour; a mark of the bare text size is a thin 7x5 tick.
            EXPECT_TRUE(colourNear(strongest, OstColor::brand500, 8)) << strongest.name().toStdString();
            // Ink at least 8 wide and 6 high rules out the thin 7x5 tick that a mark of the bare
            // text size draws.
            EXPECT_GE(ink.width(), 8);
            EXPECT_GE(ink.height(), 6);
        }
        if (tab == SettingsTab::subscription) {
            // Four times as large, for looking at the marks beside their texts.
            const QRect list = marks.front()->parentWidget()->parentWidget()->geometry();
            const QRect area(marks.front()->parentWidget()->parentWidget()->mapTo(&view, QPoint(0, 0)), list.size());
            writeScreen(image.copy(area).scaled(area.size() * 4), "settings-benefit-checkmarks");
        }
    }
}

// The four entries cover a reset with no value, accepted and refused entries with whole and
// fractional values, and the modes auto, prompt and timeout.
TEST(SettingsScreenTest, McpWithEntries) {
    ScopedReducedMotion still(true);
    SettingsRig rig;
    rig.settings.setMcpEnabled(true);
    SettingsView& view = rig.open(SettingsTab::mcp);
    view.setAuditEntries({
        {instantFromUnixSeconds(1'751'965'920), "all", std::nullopt, true, "reset_all"},
        {instantFromUnixSeconds(1'751'962'000), "heavy_enter_s", 14, true, "auto"},
        {instantFromUnixSeconds(1'751'960'000), "watch_enter_kg", 0.25, false, "prompt"},
        {instantFromUnixSeconds(1'751'950'000), "heavy_exit_s", 20, false, "timeout"},
    });
    writeScreen(view, "settings-mcp");
}

}  // namespace
}  // namespace ostrel::test
