/*
 * Tests the settings window through SettingsRig, which holds an AppSettings model, a context of
 * optional collaborators and the view, and reads back stored keys. Each test opens a tab, finds
 * controls by object name, then clicks or sends events and checks the model, files on disk, widget
 * geometry or grabbed pixels. Derived rigs add a day store with a manual worker, a full
 * coordinated engine for deleting data, or an MCP inbox watcher with an audit-log writer. Queued
 * work runs only when a test settles, so checks placed before and after settling separate
 * immediate results from queued ones.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <QAbstractButton>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <span>

#include "CoordinatedPipeline.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstSwitch.hpp"
#include "DesignSystem/OverlayScrollArea.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "MCPShared/SupportFolder.hpp"
#include "ScopedOverrides.hpp"
#include "Settings/SettingsView/LaunchAtLogin.hpp"
#include "Settings/SettingsView/SettingsBlocks.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"
#include "SettingsRig.hpp"
#include "WindowRigs.hpp"

namespace ostrel::test {
namespace {
namespace fs = std::filesystem;

// Looks a child of the rig's view up by object name. The default type lets most callers click the
// result directly, and callers that dereference it at once rely on the name existing.
template <typename T = QAbstractButton>
T* named(SettingsRig& rig, const char* name) {
    return findNamed<T>(*rig.view, QString::fromLatin1(name));
}

// Walks the sidebar's buttons in findChildren order and drops the first four characters of each
// object name, the "tab-" prefix. It keeps only names that settingsTab recognises, so other
// buttons are skipped. The checked button's tab goes to the out parameter, which stays unset if no
// button is checked.
std::vector<SettingsTab> sidebarOrder(const QWidget& view, std::optional<SettingsTab>& checked) {
    std::vector<SettingsTab> order;
    for (QAbstractButton* button :
         view.findChild<QWidget*>(QStringLiteral("settings-sidebar"))->findChildren<QAbstractButton*>()) {
        auto tab = settingsTab(button->objectName().mid(4).toStdString());
        if (!tab) continue;
        order.push_back(*tab);
        if (button->isChecked()) checked = tab;
    }
    return order;
}

// ---- Window ----

TEST(SettingsWindowTest, EveryShowOpensANewWindowWithItsOwnTab) {
    SettingsRig rig;
    SettingsWindowController controller;
    // Show is called twice on one controller; each call makes a new window, and window() reports
    // the newest.
    controller.show(rig.settings, SettingsTab::general, {});
    QPointer<QWidget> first = controller.window();
    controller.show(rig.settings, SettingsTab::privacy, {});
    QPointer<QWidget> second = controller.window();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(second->windowTitle(), "Settings");
    EXPECT_EQ(second->size(), QSize(720, 470));
    EXPECT_EQ(first->findChild<SettingsView*>()->tab(), SettingsTab::general);
    EXPECT_EQ(second->findChild<SettingsView*>()->tab(), SettingsTab::privacy);
    first->close();
    // The first window is deleted through a deferred delete after closing. Flushing those events
    // here lets the QPointer see it go while the second window stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);  // freed once closed
    EXPECT_TRUE(second);
    second->close();
}

// Counts the windows that come on screen.
class WindowShows : public QObject {
public:
    // The filter sits on the application, so the events of every object pass through it while this
    // counter lives. The test below makes a fresh counter for each tab.
    WindowShows() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    // Only Show events of top-level widgets are counted; returning false lets every event carry on
    // as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow()) ++count;
        return false;
    }
};

// A pane is built whole before it is shown: no part of it comes on screen as a window of its own, which would
// take the keyboard from the settings window.
TEST(SettingsWindowTest, BuildingAPaneShowsNoWindowOfItsOwn) {
    SettingsRig rig;
    rig.settings.setNudgesEnabled(true);
    SettingsView& view = rig.open(SettingsTab::general);
    // A nonzero damaged-file count makes the privacy pane build its notice too, so that part is
    // among what gets built.
    view.setCorruptCount(1);
    for (SettingsTab tab : allCases<SettingsTab>()) {
        SCOPED_TRACE(rawValue(tab));
        WindowShows shows;
        view.selectTab(tab);
        // Events are processed before counting, so a show that was only posted still gets counted.
        QApplication::processEvents();
        EXPECT_EQ(shows.count, 0);
    }
}

TEST(SettingsWindowTest, SidebarKeepsTheSevenTabsInOrderWhateverIsSelected) {
    SettingsRig rig;
    // The account tab is opened first. Each click must leave all seven buttons in the same order,
    // with only the clicked one checked and the pane named after it.
    SettingsView& view = rig.open(SettingsTab::account);
    const std::vector<SettingsTab> expected{SettingsTab::account,     SettingsTab::general, SettingsTab::nudges,
                                            SettingsTab::calibration, SettingsTab::privacy, SettingsTab::mcp,
                                            SettingsTab::subscription};
    for (SettingsTab tab : expected) {
        named(rig, ("tab-" + std::string(rawValue(tab))).c_str())->click();
        std::optional<SettingsTab> checked;
        EXPECT_EQ(sidebarOrder(view, checked), expected);
        EXPECT_EQ(checked, tab);
        EXPECT_EQ(view.pane()->objectName().toStdString(), "pane-" + std::string(rawValue(tab)));
    }
}

// The arrows move between the sidebar's tabs as in a list and stop at its ends: Up on the first tab or Down on the
// last stays there rather than wrapping round to the pane's far end.
TEST(SettingsWindowTest, TheArrowsMoveBetweenTheTabsAndStopAtTheEnds) {
    // Left and Right act as Up and Down. The first case per end checks that no wrap happens, and
    // the last two check an ordinary step.
    const struct {
        SettingsTab from;
        Qt::Key key;
        SettingsTab to;
    } cases[] = {
        {SettingsTab::account, Qt::Key_Up, SettingsTab::account},
        {SettingsTab::account, Qt::Key_Left, SettingsTab::account},
        {SettingsTab::subscription, Qt::Key_Down, SettingsTab::subscription},
        {SettingsTab::subscription, Qt::Key_Right, SettingsTab::subscription},
        {SettingsTab::account, Qt::Key_Down, SettingsTab::general},
        {SettingsTab::subscription, Qt::Key_Up, SettingsTab::mcp},
    };
    SettingsRig rig;
    SettingsView& view = rig.open(SettingsTab::general);
    activate(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} from {}", QKeySequence(c.key).toString().toStdString(), rawValue(c.from)));
        // Focus is placed on the starting button in each case, so no case depends on where the
        // previous one left it.
        view.tabButton(c.from)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(view.tabButton(c.from), c.key);
        EXPECT_EQ(QApplication::focusWidget(), view.tabButton(c.to))
            << "the focus went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        // An arrow moves only the focus; the selected tab stays the general tab the rig opened
        // with.
        EXPECT_EQ(view.tab(), SettingsTab::general) << "an arrow chose a tab";
    }
}

TEST(SettingsWindowTest, EachSelectionRunsThePanesAppearWorkAgain) {
    CoordinatedPipeline engine(true);
    SettingsRig rig;
    // The watcher reads the audit log under the rig's mcp folder, and the view reaches both it and
    // the coordinator through the context.
    MCPInboxWatcher inbox(*engine.coordinator, rig.settings, rig.dir.path() / "mcp");
    rig.context.coordinator = &*engine.coordinator;
    rig.context.mcpInbox = &inbox;
    SettingsView& view = rig.open(SettingsTab::calibration);
    // Settling runs the engine's queued work, including the profile load the calibration pane
    // asked for.
    engine.settle();
    EXPECT_TRUE(view.profile().has_value());
    named(rig, "tab-mcp")->click();
    // No audit file exists yet, so the list loads empty.
    EXPECT_TRUE(view.auditEntries().empty());
    // Both change while other panes show; the next appearance loads again.
    engine.coordinator->resetAllData([] {});
    // The profile is cleared while the MCP pane shows, and an audit line is written while
    // calibration shows. Each pane must load again on its next selection rather than keep its
    // first result.
    engine.settle();
    named(rig, "tab-calibration")->click();
    engine.settle();
    EXPECT_FALSE(view.profile().has_value());
    EXPECT_TRUE(showsText(*view.pane(), "Not calibrated yet"));
    fs::create_directories(rig.dir.path() / "mcp");
    std::ofstream(rig.dir.path() / "mcp" / "audit.jsonl")
        << MCPAuditEntry{instantFromUnixSeconds(0), "all", std::nullopt, true, "reset_all"}.encode().value() << "\n";
    named(rig, "tab-mcp")->click();
    EXPECT_EQ(view.auditEntries().size(), 1u);
}

// Attaching a new context to an open view must reload the shown pane's data without replacing its
// widget.
TEST(SettingsWindowTest, TakingTheEnginesPartsLoadsTheShownPaneAgainInPlace) {
    struct Case {
        SettingsTab tab;
        // What the pane shows once it loaded through the engine's parts.
        bool (*loaded)(SettingsView&, CoordinatedPipeline&);
    };
    const Case cases[] = {
        {SettingsTab::calibration,
         [](SettingsView& view, CoordinatedPipeline& engine) {
             // The calibration case is loaded only when the profile matches the harness and the
             // hint carries the camera-changed text from the new context's mismatch.
             auto* hint = view.pane()->findChild<StyledLabel*>(QStringLiteral("calibration-hint-text"));
             return view.profile() == engine.harness.profile() && hint &&
                    hint->text().toStdString() == Copy::hintCameraChanged;
         }},
        {SettingsTab::mcp, [](SettingsView& view, CoordinatedPipeline&) { return view.auditEntries().size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.tab));
        CoordinatedPipeline engine(true);
        SettingsRig rig;
        fs::create_directories(rig.dir.path() / "mcp");
        std::ofstream(rig.dir.path() / "mcp" / "audit.jsonl")
            << MCPAuditEntry{instantFromUnixSeconds(0), "all", std::nullopt, true, "reset_all"}.encode().value()
            << "\n";
        MCPInboxWatcher inbox(*engine.coordinator, rig.settings, rig.dir.path() / "mcp");
        SettingsView& view = rig.open(c.tab);
        const QPointer<QWidget> pane = view.pane();
        // The rig's context was never given this engine or watcher, so the predicate has to fail
        // before attaching.
        EXPECT_FALSE(c.loaded(view, engine));

        SettingsContext newer;
        newer.coordinator = &*engine.coordinator;
        newer.mcpInbox = &inbox;
        newer.mismatch = ContextMismatch::cameraChanged;
        view.attach(newer);
        engine.settle();
        // Flushing deferred deletes makes a replaced pane actually go away, so the QPointer check
        // would catch a rebuilt pane.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pane);
        EXPECT_EQ(view.pane(), pane.data());
        EXPECT_TRUE(c.loaded(view, engine));
    }
}

// The pane scrolls only when its content is taller than the window: every pane either fits whole without a scroll
// indicator or shows one and scrolls to its last row; the general pane is short, the privacy pane long. The
// indicator lies in the pane's trailing padding, so every pane's controls end at the same x, scrolling or not.
TEST(SettingsWindowTest, APaneShowsAScrollIndicatorOnlyWhenItIsTallerThanTheWindowAndKeepsItsWidth) {
    SettingsRig rig;
    SettingsView& view = rig.open(SettingsTab::general);
    auto* scroll = findNamed<QScrollArea>(view, QStringLiteral("settings-scroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    auto* indicator = findNamed<QWidget>(*scroll, QStringLiteral("scrollIndicator"));
    ASSERT_NE(indicator, nullptr);
    // Every pane's right edge must land here whether it scrolls or not; the scroll indicator uses
    // the padding to its right.
    const int trailingEdgeX = SettingsView::widthPx - SettingsView::paneTrailingPaddingPx;
    std::map<SettingsTab, bool> scrolls;
    for (SettingsTab tab : allCases<SettingsTab>()) {
        SCOPED_TRACE(rawValue(tab));
        named(rig, ("tab-" + std::string(rawValue(tab))).c_str())->click();
        QApplication::processEvents();
        QWidget* pane = view.pane();
        EXPECT_EQ(pane->mapTo(&view, QPoint(pane->width(), 0)).x(), trailingEdgeX);
        const int viewportHeight = scroll->viewport()->height();
        const auto paneBottom = [&] { return pane->mapTo(scroll->viewport(), QPoint(0, pane->height())).y(); };
        // Which tabs scroll is recorded and checked at the end; a pane without the indicator must
        // end within the viewport.
        scrolls[tab] = indicator->isVisible();
        if (!indicator->isVisible()) {
            EXPECT_LE(paneBottom(), viewportHeight);
            continue;
        }
        // The indicator lies between the panes' trailing edge and the window's right edge, that
        // is, inside the padding.
        EXPECT_GE(indicator->mapTo(&view, QPoint(0, 0)).x(), trailingEdgeX);
        EXPECT_EQ(indicator->mapTo(&view, QPoint(indicator->width(), 0)).x(), SettingsView::widthPx);
        EXPECT_GT(paneBottom(), viewportHeight);
        EXPECT_GT(bar->maximum(), 0);
        const int topBefore = pane->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        // Scrolling to the maximum must lift the pane by exactly that many pixels and bring its
        // last row into view.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        EXPECT_EQ(pane->mapTo(scroll->viewport(), QPoint(0, 0)).y(), topBefore - bar->maximum());
        EXPECT_LE(paneBottom(), viewportHeight);
    }
    // Only these two tabs have a fixed outcome; the other panes may scroll or not.
    EXPECT_FALSE(scrolls[SettingsTab::general]);
    EXPECT_TRUE(scrolls[SettingsTab::privacy]);
}

// The indicator is a control, not a picture: dragging its thumb scrolls the pane, and the wheel, over the pane or
// over the indicator, scrolls the pane and carries the thumb along.
TEST(SettingsWindowTest, DraggingTheIndicatorScrollsThePaneAndTheWheelMovesTheIndicator) {
    SettingsRig rig;
    SettingsView& view = rig.open(SettingsTab::privacy);
    auto* scroll = findNamed<QScrollArea>(view, QStringLiteral("settings-scroll"));
    auto* indicator = findNamed<OverlayScrollIndicator>(*scroll, QStringLiteral("scrollIndicator"));
    ASSERT_TRUE(scroll && indicator);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget* pane = view.pane();
    const auto paneTop = [&] { return pane->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    const int topAtStart = paneTop();

    // Down past the track's end stops at the end; back to half the travel comes to the middle.
    const QRectF thumb = indicator->thumbRect();
    // The distance the thumb can move is the indicator's height minus the gap at both ends and the
    // thumb's own height. For example, 400 px high with 4 px gaps and a 100 px thumb gives 292 px
    // of travel.
    const double travelPx = indicator->height() - 2 * OverlayScrollIndicator::endGapPx - thumb.height();
    const QPoint grip = thumb.center().toPoint();
    QTest::mousePress(indicator, Qt::LeftButton, {}, grip);
    // Dragging a whole indicator height down overshoots the travel, so the value clamps at the
    // maximum instead of going past it.
    QTest::mouseMove(indicator, grip + QPoint(0, indicator->height()));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(paneTop(), topAtStart - bar->maximum());
    QTest::mouseMove(indicator, grip + QPoint(0, qRound(travelPx / 2)));
    QTest::mouseRelease(indicator, Qt::LeftButton, {}, grip + QPoint(0, qRound(travelPx / 2)));
    // The tolerance is one pixel of thumb movement in scroll units, plus one for rounding. With a
    // maximum of 300 and 292 px of travel it is about 2.03.
    EXPECT_NEAR(bar->value(), bar->maximum() / 2.0, bar->maximum() / travelPx + 1);
    EXPECT_EQ(paneTop(), topAtStart - bar->value());

    // The same wheel notch goes once to the viewport and once to the indicator, each time starting
    // from the top. Both must scroll the pane and carry the thumb down.
    for (QWidget* target : {scroll->viewport(), static_cast<QWidget*>(indicator)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        bar->setValue(0);
        const double thumbTop = indicator->thumbRect().top();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // No pixel delta and an angle delta of -120, one wheel notch downward, not inverted.
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(paneTop(), topAtStart - bar->value());
        EXPECT_GT(indicator->thumbRect().top(), thumbTop);
    }
}

// ---- Switch ----

TEST(OstSwitchTest, OneClickFlipsTheSettingOnceAndTheSwitchFollows) {
    test::ScopedReducedMotion still(true);
    SettingsRig rig;
    rig.open(SettingsTab::mcp);
    auto* server = named<OstSwitch>(rig, "switch-mcpEnabled");
    int changes = 0;
    // Counting model signals shows that one click flips the setting once, without the switch
    // following the model and flipping it again.
    QObject::connect(&rig.settings, &AppSettings::mcpEnabledChanged, [&] { ++changes; });
    server->click();
    EXPECT_TRUE(rig.settings.mcpEnabled());
    EXPECT_TRUE(server->isOn());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(server->accessibleName(), "Toggle");
    EXPECT_EQ(server->accessibleDescription(), "on");
    server->click();
    EXPECT_FALSE(rig.settings.mcpEnabled());
    EXPECT_EQ(server->accessibleDescription(), "off");
    EXPECT_EQ(changes, 2);
    // A change from the model moves the switch too.
    rig.settings.setMcpEnabled(true);
    EXPECT_TRUE(server->isOn());
}

TEST(OstSwitchTest, DisabledSwitchIgnoresClicks) {
    SettingsRig rig;
    rig.open(SettingsTab::privacy);
    // The sync switch is disabled on this pane, so a click must not even emit flipRequested, and
    // the switch stays off.
    auto* sync = named<OstSwitch>(rig, "switch-sync");
    int requests = 0;
    QObject::connect(sync, &OstSwitch::flipRequested, [&] { ++requests; });
    sync->click();
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(sync->isOn());
}

TEST(OstSwitchTest, KnobSideAndTrackColourFollowTheValue) {
    test::ScopedReducedMotion still(true);
    OstSwitch control(false);
    // On a 40x24 switch the knob sits at x 12 when off and x 28 when on. The track shows sand200
    // at x 33 when off and stone950 at x 6 when on.
    control.resize(40, 24);
    QImage off = grabWidget(control);
    EXPECT_TRUE(colourNear(pixelAt(off, 12, 12), OstColor::white));
    EXPECT_TRUE(colourNear(pixelAt(off, 33, 12), OstColor::sand200));
    control.setOn(true);
    QImage on = grabWidget(control);
    EXPECT_TRUE(colourNear(pixelAt(on, 28, 12), OstColor::white));
    EXPECT_TRUE(colourNear(pixelAt(on, 6, 12), OstColor::stone950));
}

TEST(OstSwitchTest, ChangesSlideUnlessMotionIsReduced) {
    {
        // The inner scope restores the motion setting before the reduced-motion half begins.
        test::ScopedReducedMotion moving(false);
        OstSwitch control(false);
        control.setOn(true);
        // With motion allowed, setOn starts a slide instead of jumping.
        EXPECT_TRUE(control.isAnimating());
    }
    test::ScopedReducedMotion still(true);
    OstSwitch control(false);
    control.resize(40, 24);
    control.setOn(true);
    EXPECT_FALSE(control.isAnimating());
    EXPECT_TRUE(colourNear(pixelAt(grabWidget(control), 28, 12), OstColor::white));
}

// ---- General ----

fs::path autostartEntry() {
    // The tests need an autostart entry path to exist, so the optional is dereferenced directly.
    return *LaunchAtLogin::entryPath();
}

TEST(GeneralPaneTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
    // Tests share the process's home; start from no autostart folder, whatever an earlier test left there.
    fs::remove_all(autostartEntry().parent_path());
    SettingsRig rig;
    rig.open(SettingsTab::general);
    auto* launch = named<OstSwitch>(rig, "switch-launchAtLogin");
    launch->click();
    EXPECT_TRUE(rig.settings.launchAtLogin());
    ASSERT_TRUE(fs::exists(autostartEntry()));
    // The entry's contents must be exactly what entryText makes for the running executable's path.
    EXPECT_EQ(readAll(autostartEntry()),
              LaunchAtLogin::entryText(QCoreApplication::applicationFilePath().toStdString()));
    launch->click();
    EXPECT_FALSE(rig.settings.launchAtLogin());
    EXPECT_FALSE(fs::exists(autostartEntry()));
    // The model stores the raw text "false" under its key once the entry is gone.
    EXPECT_EQ(rig.stored("ostrel.launchAtLogin"), "false");
}

// Two failing cases: turning on when the autostart folder is a file, and turning off when the
// entry is a folder that cannot be removed. Each time the model, the switch and the stored value
// go back to what they were.
TEST(GeneralPaneTest, FailedRegistrationTurnsTheSwitchBackEitherWay) {
    test::ScopedReducedMotion still(true);
    SettingsRig rig;
    rig.open(SettingsTab::general);
    auto* launch = named<OstSwitch>(rig, "switch-launchAtLogin");
    // A file where the autostart folder should be: the entry cannot be written.
    fs::remove_all(autostartEntry().parent_path());
    fs::create_directories(autostartEntry().parent_path().parent_path());
    // The folder's parent is made first, then a plain file is written where the folder belongs.
    std::ofstream(autostartEntry().parent_path()) << "not a folder";
    launch->click();
    EXPECT_FALSE(rig.settings.launchAtLogin());
    EXPECT_FALSE(launch->isOn());
    EXPECT_EQ(rig.stored("ostrel.launchAtLogin"), "false");

    // A folder full of things where the entry should be: it cannot be removed.
    fs::remove(autostartEntry().parent_path());
    fs::create_directories(autostartEntry() / "inside");
    // The model is set on first, so the click below asks to turn it off.
    rig.settings.setLaunchAtLogin(true);
    launch->click();
    EXPECT_TRUE(rig.settings.launchAtLogin());
    EXPECT_TRUE(launch->isOn());
    EXPECT_EQ(rig.stored("ostrel.launchAtLogin"), "true");
}

TEST(GeneralPaneTest, PillsStoreRawValues) {
    SettingsRig rig;
    rig.open(SettingsTab::general);
    struct Case {
        const char* pills;
        int index;
        const char* key;
        const char* raw;
    };
    // The last two cases choose lb and then kg, so the unit is checked moving both ways.
    const Case cases[] = {
        {"pills-menuBarNumber", 1, "ostrel.menuBarNumber", "liveLoad"},
        {"pills-menuBarIconStyle", 1, "ostrel.menuBarIconStyle", "template"},
        {"pills-unit", 1, "ostrel.unit", "lb"},
        {"pills-unit", 0, "ostrel.unit", "kg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        auto* pills = named<SettingsPills>(rig, c.pills);
        pills->pill(c.index)->click();
        EXPECT_EQ(rig.stored(c.key), c.raw);
        EXPECT_TRUE(pills->isSelected(c.index));
        // 1 - index is the other pill; every group in these cases has exactly two choices.
        EXPECT_FALSE(pills->isSelected(1 - c.index));
    }
}

TEST(GeneralPaneTest, DefaultsSelectFatigueAndColor) {
    SettingsRig rig;
    rig.open(SettingsTab::general);
    EXPECT_TRUE(named<SettingsPills>(rig, "pills-menuBarNumber")->isSelected(0));
    EXPECT_TRUE(named<SettingsPills>(rig, "pills-menuBarIconStyle")->isSelected(0));
}

// ---- Nudges ----

TEST(NudgesPaneTest, OffShowsOnlyTheFirstRowAndTheFooter) {
    SettingsRig rig;
    // isVisibleTo(&view) judges visibility relative to the view, so it holds even if the window is
    // not on screen.
    SettingsView& view = rig.open(SettingsTab::nudges);
    auto* options = named<QWidget>(rig, "nudges-options");
    EXPECT_FALSE(options->isVisibleTo(&view));
    EXPECT_TRUE(named<QWidget>(rig, "nudges-footer")->isVisibleTo(&view));
    // Turning nudges on shows the options at their defaults: the second style pill, a 5 min
    // cooldown, and the l3 and sound switches off.
    named<OstSwitch>(rig, "switch-nudgesEnabled")->click();
    EXPECT_TRUE(options->isVisibleTo(&view));
    EXPECT_TRUE(named<SettingsPills>(rig, "pills-nudgeStyle")->isSelected(1));
    EXPECT_EQ(named<QLabel>(rig, "chip-cooldown")->text(), "5 min");
    EXPECT_FALSE(named<OstSwitch>(rig, "switch-l3Enabled")->isOn());
    EXPECT_FALSE(named<OstSwitch>(rig, "switch-soundEnabled")->isOn());
    EXPECT_TRUE(showsText(*view.pane(), std::string(Copy::setQuietSub)));
    named<OstSwitch>(rig, "switch-nudgesEnabled")->click();
    EXPECT_FALSE(options->isVisibleTo(&view));
}

// ---- Privacy ----

void writeDay(const fs::path& days, CivilDate date) {
    // Writes a ledger with only its date and device ID under DayStore's file name for that date,
    // making the folder first if needed.
    fs::create_directories(days);
    DayLedger ledger;
    ledger.date = DayKey::from(date);
    ledger.deviceID = "device-1";
    std::ofstream(days / DayStore::fileName(ledger.date)) << ledger.toJson().dump();
}

// Wires a day store, its days folder and a manual worker into the context. Queued work runs only
// when settle drains the worker and then delivers posted Qt events to the view.
struct PrivacyRig : SettingsRig {
    PrivacyRig() {
        context.dayStore = &store;
        context.daysDirectory = days;
        context.worker = &worker;
    }
    void settle() {
        worker.runUntilIdle();
        QCoreApplication::sendPostedEvents();
    }
    // Counted back from the day the rig was made, so a test that runs across midnight still finds the files it wrote;
    // retention may then count from the next day, which the cases leave room for.
    CivilDate daysAgo(int n) const { return addDays(today, -n); }
    bool hasDay(CivilDate date) { return fs::exists(days / DayStore::fileName(DayKey::from(date))); }

    // Members are built in declaration order: today, days and calibration before the store that
    // uses them, and the clock before the worker. The constructor body points the context at them
    // only after all exist.
    const CivilDate today = utcDate(SystemClock::shared().now());
    fs::path days = dir.path() / "support" / "days";
    CalibrationStore calibration{dir.path() / "support" / "calibration.json"};
    DayStore store{days, calibration};
    // The worker runs on a fake clock, while retention counts days from the real date taken in
    // today.
    FakeClock clock{instantFromUnixSeconds(0)};
    ManualExecutor worker{clock};
};

TEST(PrivacyPaneTest, RetentionPillsPruneAtOnceAndAgainWhenChosenAgain) {
    PrivacyRig rig;
    writeDay(rig.days, rig.daysAgo(40));
    writeDay(rig.days, rig.daysAgo(5));
    rig.open(SettingsTab::privacy);
    auto* pills = named<SettingsPills>(rig, "pills-retention");
    EXPECT_TRUE(pills->isSelected(1));  // 90 d by default
    EXPECT_FALSE(named<StyledLabel>(rig, "retention-waiting-note")->isVisibleTo(rig.view.get()));

    // The fourth pill, Keep all, stores "forever" and removes nothing.
    pills->pill(3)->click();  // Keep all
    rig.settle();
    EXPECT_EQ(rig.stored("ostrel.retention"), "forever");
    EXPECT_TRUE(rig.hasDay(rig.daysAgo(40)));

    // 30 d removes the 40-day-old file and keeps the 5-day-old one.
    pills->pill(0)->click();  // 30 d
    EXPECT_TRUE(pills->isSelected(0));
    rig.settle();
    EXPECT_EQ(rig.stored("ostrel.retention"), "d30");
    EXPECT_FALSE(rig.hasDay(rig.daysAgo(40)));
    EXPECT_TRUE(rig.hasDay(rig.daysAgo(5)));

    // Choosing the already-selected pill prunes again: a 31-day-old file written since is removed
    // too.
    writeDay(rig.days, rig.daysAgo(31));
    pills->pill(0)->click();
    rig.settle();
    EXPECT_FALSE(rig.hasDay(rig.daysAgo(31)));
}

TEST(PrivacyPaneTest, WhileRetentionWaitsNoPillIsSelectedAndANoteSaysEveryDayIsKept) {
    // The start-up marks the wait before the pane is made, or while it is open.
    for (const bool paneOpenFirst : {false, true}) {
        SCOPED_TRACE(paneOpenFirst);
        PrivacyRig rig;
        writeDay(rig.days, rig.daysAgo(200));
        writeDay(rig.days, rig.daysAgo(5));
        // The wait is set before the pane is built in one case and after it opens in the other.
        if (!paneOpenFirst) rig.settings.setRetentionWaiting(true);
        SettingsView& view = rig.open(SettingsTab::privacy);
        if (paneOpenFirst) rig.settings.setRetentionWaiting(true);
        auto* pills = named<SettingsPills>(rig, "pills-retention");
        auto* note = named<StyledLabel>(rig, "retention-waiting-note");
        // No pill is selected even though the model still reads 90 d.
        for (int i = 0; i < pills->count(); ++i) EXPECT_FALSE(pills->isSelected(i)) << i;
        EXPECT_TRUE(note->isVisibleTo(&view));
        EXPECT_EQ(note->text().toStdString(), Copy::setKeepWaitingNote);
        rig.settle();
        // The worker's queued work runs, yet the 200-day-old file stays while retention waits.
        EXPECT_TRUE(rig.hasDay(rig.daysAgo(200)));

        // 90 d is what the model already reads; choosing it is still the choice that ends the wait.
        pills->pill(1)->click();
        EXPECT_TRUE(pills->isSelected(1));
        EXPECT_FALSE(note->isVisibleTo(&view));
        EXPECT_FALSE(rig.settings.retentionWaiting());
        rig.settle();
        EXPECT_EQ(rig.stored("ostrel.retention"), "d90");
        EXPECT_FALSE(rig.hasDay(rig.daysAgo(200)));
        EXPECT_TRUE(rig.hasDay(rig.daysAgo(5)));
    }
}

TEST(PrivacyPaneTest, ExportProposesTheNameInHomeAndWritesWhatTheStoreExports) {
    PrivacyRig rig;
    writeDay(rig.days, rig.daysAgo(1));
    writeDay(rig.days, rig.daysAgo(2));
    const fs::path target = rig.dir.path() / "chosen.out";
    for (ExportFormat format : {ExportFormat::csv, ExportFormat::json}) {
        SCOPED_TRACE(std::string(rawValue(format)));
        // The target starts with older content, so the check sees the export replace it.
        std::ofstream(target) << "older content";
        // runSave receives the configured dialog. It checks save mode, overwrite confirmation left
        // on, the home folder and the proposed file name for the format, then picks the target and
        // accepts.
        rig.context.dialogs.runSave = [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_EQ(dialog.directory().absolutePath(), QDir::homePath());
            EXPECT_EQ(QFileInfo(dialog.selectedFiles().value(0)).fileName().toStdString(),
                      SettingsLines::exportFileName(format));
            dialog.selectFile(QString::fromStdString(target.string()));
            return int(QDialog::Accepted);
        };
        rig.open(SettingsTab::privacy);
        named(rig, format == ExportFormat::csv ? "button-export-csv" : "button-export-json")->click();
        rig.settle();
        // The expected bytes come from the store's own export of the same days.
        ASSERT_TRUE(rig.store.export_(format, rig.dir.path() / "expected").ok());
        EXPECT_EQ(readAll(target), readAll(rig.dir.path() / "expected"));
    }
}

TEST(PrivacyPaneTest, CancelledExportWritesNothingAndAFailedOneSaysSoOnce) {
    PrivacyRig rig;
    writeDay(rig.days, rig.daysAgo(1));
    fs::path target = rig.dir.path() / "chosen.csv";
    bool accept = false;
    // The same hook rejects first and accepts later, depending on the flag the test flips between
    // clicks.
    rig.context.dialogs.runSave = [&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(target.string()));
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    rig.open(SettingsTab::privacy);
    named(rig, "button-export-csv")->click();
    rig.settle();
    EXPECT_FALSE(fs::exists(target));

    accept = true;
    target = rig.dir.path() / "no-such-folder" / "chosen.csv";
    // The whole captured stderr must equal one line, so the failure is reported once and nothing
    // else is printed.
    testing::internal::CaptureStderr();
    named(rig, "button-export-csv")->click();
    rig.settle();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "OSTREL_SETTINGS: csv export failed: export failed\n");
    EXPECT_FALSE(fs::exists(target));
}

TEST(PrivacyPaneTest, DamagedFileNoticeCountsTheSetAsideFiles) {
    struct Case {
        int count;
        std::string text;
    };
    // Zero files hide the notice; one and three check the singular and plural wording.
    const Case cases[] = {{0, ""},
                          {1, "Recovered from 1 damaged day file — quarantined, other days intact."},
                          {3, "Recovered from 3 damaged day files — quarantined, other days intact."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        PrivacyRig rig;
        fs::create_directories(rig.days);
        // Empty files named 2025-01-01.json.corrupt and onward, one per counted file.
        for (int i = 0; i < c.count; ++i) std::ofstream(rig.days / fmt::format("2025-01-0{}.json.corrupt", i + 1));
        SettingsView& view = rig.open(SettingsTab::privacy);
        auto* notice = named<QWidget>(rig, "corrupt-notice");
        EXPECT_EQ(notice->isVisibleTo(&view), c.count > 0);
        if (c.count > 0) {
            EXPECT_EQ(named<StyledLabel>(rig, "corrupt-text")->text().toStdString(), c.text);
        }
    }
}

void answerAlert(SettingsContext& context, const char* choice, std::vector<std::string>* seen = nullptr) {
    // Checks the alert's icon and texts, optionally records each button's text with its role
    // number, and clicks the button whose text equals the choice. If no text matches, no button is
    // clicked.
    context.dialogs.runAlert = [choice, seen](QMessageBox& box) {
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.text().toStdString(), Copy::deleteConfirmTitle);
        EXPECT_EQ(box.informativeText().toStdString(), Copy::deleteConfirmBody);
        // The desktop's button layout decides the order on screen; the roles say which answer is which.
        for (QAbstractButton* button : box.buttons()) {
            if (seen) seen->push_back(button->text().toStdString() + " " + std::to_string(box.buttonRole(button)));
        }
        for (QAbstractButton* button : box.buttons())
            if (button->text() == choice) button->click();
    };
}

// Uses the engine's day store and days folder and the real support folder, clearing its events
// folder first so earlier tests leave nothing there. It writes one day, one damaged file, an audit
// log and a nudge style, so a test can check which of these a delete keeps.
struct DeleteRig : PrivacyRig {
    DeleteRig() {
        support = *resolveSupportFolder();
        events = support / "events";
        fs::remove_all(events);
        context.coordinator = &*engine.coordinator;
        context.dayStore = &*engine.harness.dayStore;
        context.daysDirectory = engine.harness.dir.path() / "days";
        context.eventsDirectory = events;
        writeDay(*context.daysDirectory, daysAgo(1));
        std::ofstream(*context.daysDirectory / "2025-01-01.json.corrupt") << "x";
        fs::create_directories(support / "mcp");
        std::ofstream(support / "mcp" / "audit.jsonl") << "{}\n";
        settings.setNudgeStyle(NudgeStyle::gentle);
    }
    // Passes the rig's own worker to the engine's settle, so both queues drain.
    void settleAll() { engine.settle(&worker); }
    CoordinatedPipeline engine{true};
    fs::path support;
    fs::path events;
};

// The events folder holds a file and a link to outside. A confirmed delete removes the folder and
// the link without touching the link's target, keeps the audit log and settings, and clears the
// damaged-file count and notice.
TEST(PrivacyPaneTest, ConfirmedDeleteClearsEngineDataAndEventsButNeverFollowsLinks) {
    DeleteRig rig;
    TempDir outside;
    std::ofstream(outside.path() / "keep.txt") << "keep";
    fs::create_directories(rig.events);
    std::ofstream(rig.events / "log.jsonl") << "{}";
    fs::create_symlink(outside.path(), rig.events / "link");
    std::vector<std::string> buttons;
    answerAlert(rig.context, "Delete everything", &buttons);
    SettingsView& view = rig.open(SettingsTab::privacy);
    EXPECT_EQ(view.corruptCount(), 1);
    named(rig, "button-delete")->click();
    rig.settleAll();
    // Sorted because the desktop decides the on-screen order; only each text with its role is
    // compared.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel " + std::to_string(QMessageBox::RejectRole),
                                                 "Delete everything " + std::to_string(QMessageBox::DestructiveRole)}));
    EXPECT_TRUE(fs::is_empty(*rig.context.daysDirectory));
    EXPECT_FALSE(fs::exists(rig.engine.harness.dir.path() / "calibration.json"));
    EXPECT_FALSE(fs::exists(rig.events));
    EXPECT_EQ(readAll(outside.path() / "keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(rig.support / "mcp" / "audit.jsonl"));
    EXPECT_EQ(rig.stored("ostrel.nudgeStyle"), "gentle");
    EXPECT_EQ(view.corruptCount(), 0);
    EXPECT_FALSE(named<QWidget>(rig, "corrupt-notice")->isVisibleTo(&view));
}

// When the events folder itself is a link, the delete reports it and leaves both the link and its
// target.
TEST(PrivacyPaneTest, ALinkedEventsFolderIsLeftWithItsTarget) {
    DeleteRig rig;
    TempDir outside;
    std::ofstream(outside.path() / "keep.txt") << "keep";
    fs::create_directories(rig.support);
    fs::create_directory_symlink(outside.path(), rig.events);
    answerAlert(rig.context, "Delete everything");
    rig.open(SettingsTab::privacy);
    testing::internal::CaptureStderr();
    named(rig, "button-delete")->click();
    rig.settleAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OSTREL_SETTINGS: events folder not removed: not a folder\n");
    EXPECT_TRUE(fs::is_symlink(rig.events));
    EXPECT_EQ(readAll(outside.path() / "keep.txt"), "keep");
}

// Cancel leaves the events folder, the calibration file, the stored day and the damaged-file count
// as they were.
TEST(PrivacyPaneTest, CancelledDeleteChangesNothing) {
    DeleteRig rig;
    fs::create_directories(rig.events);
    answerAlert(rig.context, "Cancel");
    SettingsView& view = rig.open(SettingsTab::privacy);
    named(rig, "button-delete")->click();
    rig.settleAll();
    EXPECT_TRUE(fs::exists(rig.events));
    EXPECT_TRUE(fs::exists(rig.engine.harness.dir.path() / "calibration.json"));
    EXPECT_EQ(view.corruptCount(), 1);
    EXPECT_TRUE(rig.engine.harness.storedDay(DayKey::from(rig.daysAgo(1))).has_value());
}

// Where no engine ever comes (the screenshot fixtures), the delete removes only the events folder and rescans.
TEST(PrivacyPaneTest, WithoutAnEngineTheDeleteRemovesOnlyTheEventsFolderAndRescans) {
    DeleteRig rig;
    // With no coordinator the delete has no engine to clear.
    rig.context.coordinator = nullptr;
    fs::create_directories(rig.events);
    answerAlert(rig.context, "Delete everything");
    SettingsView& view = rig.open(SettingsTab::privacy);
    // A second damaged file written after the pane opened makes a count of 2 show that the delete
    // rescans the folder.
    std::ofstream(*rig.context.daysDirectory / "2025-01-02.json.corrupt") << "x";
    named(rig, "button-delete")->click();
    rig.settleAll();
    EXPECT_FALSE(fs::exists(rig.events));
    EXPECT_TRUE(fs::exists(rig.engine.harness.dir.path() / "calibration.json"));
    EXPECT_TRUE(rig.engine.harness.storedDay(DayKey::from(rig.daysAgo(1))).has_value());
    EXPECT_EQ(view.corruptCount(), 2) << "counted again after the delete";
}

// The hook runs only on the change from on to off; turning back on calls nothing but still stores
// "true".
TEST(PrivacyPaneTest, AnalyticsOffSwitchesTheRunningHubOffOnlyWhenTurnedOff) {
    SettingsRig rig;
    int switchedOff = 0;
    rig.context.switchAnalyticsOff = [&] { ++switchedOff; };
    rig.open(SettingsTab::privacy);
    auto* analytics = named<OstSwitch>(rig, "switch-analyticsEnabled");
    ASSERT_TRUE(analytics->isOn());
    analytics->click();
    EXPECT_EQ(switchedOff, 1);
    EXPECT_EQ(rig.stored("ostrel.analyticsEnabled"), "false");
    analytics->click();
    EXPECT_EQ(switchedOff, 1);
    EXPECT_EQ(rig.stored("ostrel.analyticsEnabled"), "true");
}

// ---- MCP ----

struct McpRig : SettingsRig {
    // Points the context at the watcher. writeLog replaces the log with the given lines, and
    // line(minute) encodes an entry 60 seconds later per minute, so a higher minute is newer.
    McpRig() { context.mcpInbox = &inbox; }
    void writeLog(const std::vector<std::string>& lines) {
        fs::create_directories(dir.path() / "mcp");
        std::ofstream out(dir.path() / "mcp" / "audit.jsonl");
        for (const std::string& line : lines) out << line << "\n";
    }
    static std::string line(int minute, std::optional<double> value = 1.5) {
        return MCPAuditEntry{instantFromUnixSeconds(1'751'965'920 + 60 * minute), "alpha", value, true, "auto"}
            .encode()
            .value();
    }
    // Declared before the watcher, whose initialiser uses the engine's coordinator.
    CoordinatedPipeline engine;
    MCPInboxWatcher inbox{*engine.coordinator, settings, dir.path() / "mcp"};
};

TEST(McpPaneTest, ListShowsTheTenNewestReadableEntriesOrSaysNoChanges) {
    McpRig rig;
    SettingsView& view = rig.open(SettingsTab::mcp);  // no log yet
    EXPECT_TRUE(showsText(*view.pane(), "No changes yet."));
    std::vector<std::string> lines;
    for (int minute = 0; minute < 12; ++minute) lines.push_back(McpRig::line(minute));
    // The unreadable line goes at index 11, just before the newest good line, so it lies among the
    // entries that could be shown.
    lines.insert(lines.begin() + 11, "{not json");
    rig.writeLog(lines);
    // Clicking the tab already shown loads the log again.
    named(rig, "tab-mcp")->click();
    auto shown = view.pane()->findChildren<StyledLabel*>(QStringLiteral("audit-line"));
    ASSERT_EQ(shown.size(), 10);
    const auto newest = MCPAuditEntry::decode(lines.back()).value();
    // The list runs newest first, so its first line is the entry of minute 11.
    EXPECT_EQ(shown[0]->text().toStdString(), SettingsLines::auditLine(newest, view.calendar()));
    EXPECT_FALSE(showsText(*view.pane(), "No changes yet."));

    // A log holding only an unreadable line shows the same empty text as no log at all.
    rig.writeLog({"{not json"});
    named(rig, "tab-mcp")->click();
    EXPECT_TRUE(showsText(*view.pane(), "No changes yet."));
}

// Each line holds an arrow and a check mark or a cross from the symbol faces; the lines still stand one line of the
// mono face (its line spacing in whole pixels) plus the list's spacing of 6 apart.
TEST(McpPaneTest, AuditLinesStandAtTheMonoFacesPitch) {
    SettingsRig rig;
    SettingsView& view = rig.open(SettingsTab::mcp);
    view.setAuditEntries({{instantFromUnixSeconds(0), "all", std::nullopt, true, "reset_all"},
                          {instantFromUnixSeconds(60), "alpha", 0.25, false, "prompt"},
                          {instantFromUnixSeconds(120), "beta", 14.0, true, "auto"}});
    QCoreApplication::processEvents();
    const auto lines = view.pane()->findChildren<StyledLabel*>(QStringLiteral("audit-line"));
    ASSERT_EQ(lines.size(), 3);
    // Line spacing is rounded up to whole pixels. For example, 15.4 becomes 16, so lines must
    // stand 22 px apart.
    const int linePx = static_cast<int>(std::ceil(QFontMetricsF(lines[0]->font()).lineSpacing()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]->text().toStdString());
        EXPECT_EQ(lines[i]->height(), linePx);
        if (i > 0) {
            EXPECT_EQ(lines[i]->y() - lines[i - 1]->y(), linePx + 6);
        }
    }
}

TEST(McpPaneTest, ResetAllWritesTheResetEntryThenReloads) {
    McpRig rig;
    rig.writeLog({McpRig::line(0)});
    SettingsView& view = rig.open(SettingsTab::mcp);
    ASSERT_EQ(view.auditEntries().size(), 1u);
    named(rig, "button-reset-all")->click();
    // The click only asks for the reset; the list changes once the engine has done it.
    EXPECT_EQ(view.auditEntries().size(), 1u);  // not before the reset is done
    rig.engine.settle();
    ASSERT_EQ(view.auditEntries().size(), 2u);
    // The reset entry is newest, so it comes first, with no value.
    EXPECT_EQ(view.auditEntries()[0].key, "all");
    EXPECT_EQ(view.auditEntries()[0].mode, "reset_all");
    EXPECT_FALSE(view.auditEntries()[0].value.has_value());
}

// A reset shows in every MCP pane on screen, whichever window asked; the watcher's other decisions show the next
// time a pane comes on screen.
TEST(McpPaneTest, AResetShowsInEveryOpenPaneOtherDecisionsWhenAPaneComesAgain) {
    McpRig rig;
    rig.writeLog({McpRig::line(0)});
    SettingsView& asking = rig.open(SettingsTab::mcp);
    // A second view over the same settings and context plays another window's MCP pane.
    SettingsView other(rig.settings, SettingsTab::mcp, rig.context);
    other.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(other.auditEntries().size(), 1u);

    // The log is rewritten with a second line before the reset. After settling, both panes hold
    // those two lines plus the reset entry.
    rig.writeLog({McpRig::line(0), McpRig::line(1)});  // a decision of the watcher's own
    named(rig, "button-reset-all")->click();
    rig.engine.settle();
    for (SettingsView* view : {&asking, &other}) {
        SCOPED_TRACE(view == &asking ? "the window that asked" : "the other window");
        ASSERT_EQ(view->auditEntries().size(), 3u);
        EXPECT_EQ(view->auditEntries()[0].mode, "reset_all");
    }

    // A line appended while the pane stays on screen is not picked up until the tab is selected
    // again.
    std::ofstream(rig.dir.path() / "mcp" / "audit.jsonl", std::ios::app) << McpRig::line(2) << "\n";
    QCoreApplication::processEvents();
    EXPECT_EQ(other.auditEntries().size(), 3u) << "not while the pane stays on screen";
    findNamed<QAbstractButton>(other, QStringLiteral("tab-mcp"))->click();
    ASSERT_EQ(other.auditEntries().size(), 4u);
    EXPECT_EQ(other.auditEntries()[0].mode, "auto");
}

// The plain rig has no watcher, so reset empties only the shown list and the guide button is
// disabled.
TEST(McpPaneTest, WithoutAWatcherResetOnlyEmptiesTheListAndTheGuideIsOff) {
    SettingsRig rig;
    SettingsView& view = rig.open(SettingsTab::mcp);
    view.setAuditEntries({{instantFromUnixSeconds(0), "alpha", 1.0, true, "auto"}});
    named(rig, "button-reset-all")->click();
    EXPECT_TRUE(view.auditEntries().empty());
    EXPECT_FALSE(named(rig, "button-guide")->isEnabled());
}

// ---- Calibration ----

TEST(CalibrationPaneTest, RecaptureWithoutAProfileShowsTheUnstableLineAndReloads) {
    CoordinatedPipeline engine;
    SettingsRig rig;
    rig.context.coordinator = &*engine.coordinator;
    SettingsView& view = rig.open(SettingsTab::calibration);
    engine.settle();
    auto* button = named(rig, "button-recapture");
    EXPECT_EQ(button->text().toStdString(), Copy::calRecapture);
    int profileLoads = 0;
    // Counts profile reloads, to show that two clicks lead to one reload.
    QObject::connect(&view, &SettingsView::profileChanged, [&] { ++profileLoads; });
    button->click();
    EXPECT_TRUE(view.slouchBusy());
    EXPECT_EQ(button->text(), "Hold…");
    // The second click lands while the capture is busy and must start nothing.
    button->click();  // ignored while busy
    engine.settle();
    EXPECT_FALSE(view.slouchBusy());
    EXPECT_EQ(button->text().toStdString(), Copy::calRecapture);
    // With no profile in this engine the capture ends in the unstable failure line, and the
    // baseline row says there is none.
    EXPECT_EQ(profileLoads, 1);
    auto* notice = named<StyledLabel>(rig, "calibration-notice");
    EXPECT_TRUE(notice->isVisibleTo(&view));
    EXPECT_EQ(notice->text().toStdString(), Copy::calibrationFailureLine(CalibrationFailure::unstable));
    EXPECT_EQ(named<StyledLabel>(rig, "baseline-sub")->text().toStdString(), Copy::calBaselineNone);
    // The notice stays through tab switches.
    named(rig, "tab-general")->click();
    named(rig, "tab-calibration")->click();
    EXPECT_TRUE(named<StyledLabel>(rig, "calibration-notice")->isVisibleTo(&view));
}

TEST(CalibrationPaneTest, FixtureProfileHintLineAndCameraName) {
    struct Case {
        std::optional<ContextMismatch> mismatch;
        std::string hint;
    };
    // No mismatch means no hint label at all; the camera and display mismatches each show their
    // own text.
    const Case cases[] = {{std::nullopt, ""},
                          {ContextMismatch::cameraChanged, std::string(Copy::hintCameraChanged)},
                          {ContextMismatch::displayChanged, std::string(Copy::hintDisplayChanged)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        SettingsRig rig;
        CalibrationProfile profile;
        profile.calibratedAt = instantFromUnixSeconds(1'751'965'920);
        rig.context.fixtureProfile = profile;
        rig.context.mismatch = c.mismatch;
        rig.context.defaultCameraName = [] { return std::optional<std::string>("HD Webcam C270"); };
        int recalibrations = 0;
        rig.context.onRecalibrate = [&] { ++recalibrations; };
        SettingsView& view = rig.open(SettingsTab::calibration);
        EXPECT_EQ(view.profile(), profile);
        EXPECT_EQ(named<StyledLabel>(rig, "baseline-sub")->text().toStdString(),
                  SettingsLines::baselineSub(profile, view.calendar()));
        EXPECT_EQ(named<StyledLabel>(rig, "camera-sub")->text(), "HD Webcam C270");
        auto* hint = view.pane()->findChild<StyledLabel*>(QStringLiteral("calibration-hint-text"));
        EXPECT_EQ(hint ? hint->text().toStdString() : std::string(), c.hint);
        if (hint) {
            // The dot sits on the middle of the text, not of the room around it.
            QCoreApplication::processEvents();
            const auto* dot = view.pane()->findChild<QWidget*>(QStringLiteral("calibration-hint-dot"));
            ASSERT_NE(dot, nullptr);
            // The label's natural height for its width is used, so the middle is that of the text
            // rather than of any extra room the label got.
            const double textMiddle =
                hint->mapTo(view.pane(), QPoint(0, 0)).y() + hint->heightForWidth(hint->width()) / 2.0;
            EXPECT_NEAR(dot->mapTo(view.pane(), QPoint(0, 0)).y() + dot->height() / 2.0, textMiddle, 1.0);
        }
        named(rig, "button-recapture")->click();  // no coordinator: nothing happens
        EXPECT_FALSE(view.slouchBusy());
        // Recalibrate goes to the context's callback, which runs exactly once per click.
        named(rig, "button-recalibrate")->click();
        EXPECT_EQ(recalibrations, 1);
    }
}

// ---- Row layout ----

// The pane's row that holds `control`.
QWidget* rowOf(QWidget* control, const QWidget* pane) {
    // Climbs parents until reaching the pane's direct child, and returns null if the control is
    // not inside the pane.
    QWidget* row = control;
    while (row && row->parentWidget() != pane) row = row->parentWidget();
    return row;
}

// Height a row keeps under the last line of its texts, beyond its 12 px padding.
int spaceUnderTexts(QWidget& row) {
    // Takes each visible descendant that shows text and finds its lowest text bottom: top plus
    // natural height minus bottom margin. Returns what remains of the row below that after its 12
    // px padding. For example, a row 70 high with text ending at 58 gives 0.
    int bottom = 0;
    for (const QWidget* label : row.findChildren<QWidget*>()) {
        // Widgets with no text, such as the control itself, are left out.
        if (!label->isVisibleTo(&row) || labelText(*label).isEmpty()) continue;
        const int height =
            label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        bottom = std::max(bottom, label->mapTo(&row, QPoint(0, 0)).y() + height - label->contentsMargins().bottom());
    }
    return row.height() - 12 - bottom;
}

TEST(SettingsBlocksTest, RowsTakeTheirTextsNaturalHeightWithTheControlCentred) {
    const struct {
        // The sync row's control is not checked for centring; only its texts' height is.
        SettingsTab tab;
        const char* control;
        bool centred;
    } cases[] = {
        {SettingsTab::general, "switch-launchAtLogin", true},
        {SettingsTab::privacy, "switch-sync", false},
        {SettingsTab::mcp, "switch-mcpEnabled", true},
        {SettingsTab::mcp, "button-guide", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        SettingsRig rig;
        SettingsView& view = rig.open(c.tab);
        QCoreApplication::processEvents();
        auto* control = named<QWidget>(rig, c.control);
        QWidget* row = rowOf(control, view.pane());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(spaceUnderTexts(*row), 0);
        if (c.centred) {
            const int centreY = control->mapTo(row, control->rect().center()).y();
            // Centred to within one pixel, allowing for integer halving.
            EXPECT_NEAR(centreY, row->height() / 2, 1);
        }
    }
    // The launch row: its title 12 below the row's top, the subtitle 3 under the title, 12 more under that.
    SettingsRig rig;
    SettingsView& view = rig.open(SettingsTab::general);
    QCoreApplication::processEvents();
    QWidget* row = rowOf(named<QWidget>(rig, "switch-launchAtLogin"), view.pane());
    const auto* title = labelShowing<QLabel>(*row, Copy::setLaunchTitle);
    const auto* subtitle = labelShowing<StyledLabel>(*row, Copy::setLaunchSub);
    ASSERT_TRUE(title && subtitle);
    const int titleTop = title->mapTo(row, QPoint(0, 0)).y();
    const int subtitleTop = subtitle->mapTo(row, QPoint(0, 0)).y();
    // The rule is 12 above the title, 3 between title and subtitle, and 12 under the subtitle's
    // natural height.
    EXPECT_EQ(titleTop, 12);
    EXPECT_EQ(subtitleTop - (titleTop + title->height()), 3);
    EXPECT_EQ(row->height(), subtitleTop + subtitle->heightForWidth(subtitle->width()) + 12);
}

TEST(SettingsBlocksTest, ARowKeepsItsTextsFortyFourPixelsFromTheControl) {
    // Spacing 16 on both sides of a spacer of at least 12: a long subtitle wraps that far from the control.
    SettingsRig rig;
    SettingsView& view = rig.open(SettingsTab::nudges);
    named<OstSwitch>(rig, "switch-nudgesEnabled")->click();
    QCoreApplication::processEvents();
    auto* control = named<QWidget>(rig, "pills-nudgeStyle");
    QWidget* row = rowOf(control, view.pane());
    ASSERT_NE(row, nullptr);
    const auto* subtitle = labelShowing<StyledLabel>(*row, Copy::setStyleSub);
    ASSERT_NE(subtitle, nullptr);
    const int textsRight = subtitle->mapTo(row, QPoint(subtitle->width(), 0)).x();
    // 16 + 12 + 16 = 44.
    EXPECT_EQ(control->mapTo(row, QPoint(0, 0)).x() - textsRight, 44);
    // At that width the first line's last word no longer fits.
    EXPECT_EQ(subtitle->drawnLine(0).trimmed().toStdString(), "How soon it speaks up when");
    EXPECT_EQ(subtitle->drawnLine(1).toStdString(), "weight piles on.");
}

// ---- Subscription ----

TEST(SubscriptionPaneTest, BenefitsStandSixApartInTheirColumns) {
    SettingsRig rig;
    rig.open(SettingsTab::subscription);
    QCoreApplication::processEvents();
    // Each benefit column is checked on its own, comparing consecutive items in copy order.
    for (const auto items : {std::span<const std::string_view>(Copy::subGuardItems),
                             std::span<const std::string_view>(Copy::subRecoveryItems)}) {
        std::vector<const StyledLabel*> labels;
        for (std::string_view item : items) {
            const auto* label = labelShowing<StyledLabel>(*rig.view, item);
            ASSERT_NE(label, nullptr) << item;
            labels.push_back(label);
        }
        for (std::size_t i = 1; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i]->text().toStdString());
            const StyledLabel& above = *labels[i - 1];
            // The gap runs from the item above's natural text bottom, not its widget height, to
            // the next item's top.
            const int aboveTextBottom =
                above.mapTo(rig.view.get(), QPoint(0, 0)).y() + above.heightForWidth(above.width());
            EXPECT_EQ(labels[i]->mapTo(rig.view.get(), QPoint(0, 0)).y() - aboveTextBottom, 6);
        }
    }
}

// The note beside the notify button stands centred on it, with the long title and, after the click, with the short
// one, beside which the note wraps onto fewer lines.
TEST(SubscriptionPaneTest, WaitlistNoteStandsCentredOnTheNotifyButton) {
    SettingsRig rig;
    rig.open(SettingsTab::subscription);
    auto* notify = named(rig, "button-notify");
    const auto* note = labelShowing<StyledLabel>(*rig.view, Copy::subNoPriceNote);
    ASSERT_TRUE(notify && note);
    std::vector<double> linesHeightsPx;
    for (const bool optedIn : {false, true}) {
        SCOPED_TRACE(optedIn ? "in line" : "not yet");
        if (optedIn) notify->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(notify->text().toStdString(), optedIn ? Copy::fakeDoorInLine : Copy::subNotify);
        // The note's lines, placed in its area by its alignment.
        const QRect area = note->contentsRect();
        // The lines' height is the note's natural height minus the part of its widget height
        // outside the contents rect, its margins.
        const double linesPx = note->heightForWidth(note->width()) - (note->height() - area.height());
        double linesTop = area.top();
        // The lines start at the area's top, moved down by half the spare room for centre
        // alignment or all of it for bottom alignment.
        if (note->style().alignment & Qt::AlignVCenter) linesTop += (area.height() - linesPx) / 2;
        if (note->style().alignment & Qt::AlignBottom) linesTop += area.height() - linesPx;
        const double noteCentre = note->mapTo(rig.view.get(), QPoint(0, 0)).y() + linesTop + linesPx / 2;
        const double buttonCentre = notify->mapTo(rig.view.get(), QPoint(0, 0)).y() + notify->height() / 2.0;
        EXPECT_NEAR(noteCentre, buttonCentre, 0.5);
        linesHeightsPx.push_back(linesPx);
    }
    // The shorter title leaves the note more room, so its lines take less height.
    EXPECT_LT(linesHeightsPx[1], linesHeightsPx[0]);
}

TEST(SubscriptionPaneTest, FirstClickJoinsTheWaitlistLaterClicksChangeNothing) {
    SettingsRig rig;
    rig.open(SettingsTab::subscription);
    auto* notify = named(rig, "button-notify");
    EXPECT_EQ(notify->text().toStdString(), Copy::subNotify);
    int changes = 0;
    QObject::connect(&rig.settings, &AppSettings::notifyMeOptInChanged, [&] { ++changes; });
    notify->click();
    EXPECT_EQ(rig.stored("ostrel.notifyMeOptIn"), "true");
    EXPECT_EQ(notify->text().toStdString(), Copy::fakeDoorInLine);
    notify->click();
    notify->click();
    // Only the first click changes the setting; later clicks emit no signal.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(rig.settings.notifyMeOptIn());
}

}  // namespace
}  // namespace ostrel::test
