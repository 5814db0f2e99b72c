// Keyboard focus across the onboarding pages, the settings panes and the sign-in form: Tab reaches every control in
// reading order, each shows its ring when the keyboard brings the focus and none when the mouse does, and nothing that
// shows no focus is a stop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <set>

#include "Account/SessionModel.hpp"
#include "Account/SignInView.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "FakeAuthService.hpp"
#include "Grab.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingView.hpp"
#include "ScopedOverrides.hpp"
#include "SettingsRig.hpp"

namespace ostrel::test {
namespace {

// A window under test and its parts in the order Tab goes through them.
struct Scene {
    virtual ~Scene() = default;
    QWidget* window = nullptr;
    std::vector<QWidget*> parts;
};

struct OnboardingScene : Scene {
    explicit OnboardingScene(OnboardingStep step) {
        model = std::make_unique<OnboardingModel>(
            step, OnboardingModel::Dependencies{.timers = &timers, .unit = WeightUnit::kg});
        view = std::make_unique<OnboardingView>(*model, settings);
        window = view.get();
        parts = {view->page(), view->footer()};
    }
    TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    FakeClock clock;
    ManualTimerFactory timers{clock};
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<OnboardingView> view;
};

struct SettingsScene : Scene {
    explicit SettingsScene(SettingsTab tab, std::optional<AccountInfo> account = std::nullopt) {
        rig.settings.setNudgesEnabled(true);  // every row of the nudges pane
        rig.context.fixtureAccount = std::move(account);
        rig.context.session = &session;
        rig.context.defaultCameraName = [] { return std::optional<std::string>(); };
        // Dialogs answer at once, as if dismissed.
        rig.context.dialogs = {.runSave = [](QFileDialog&) { return int(QDialog::Rejected); },
                               .runAlert = [](QMessageBox&) {}};
        SettingsView& view = rig.open(tab);
        view.setCorruptCount(2);  // the privacy pane's notice and its button
        window = &view;
        parts = {view.findChild<QWidget*>(QStringLiteral("settings-sidebar")), view.pane()};
    }
    SessionModel session{std::make_unique<FakeAuthService>()};
    SettingsRig rig;
};

struct SignInScene : Scene {
    SignInScene() {
        window = &view;
        parts = {&view};
    }
    SessionModel session{std::make_unique<FakeAuthService>()};
    SignInView view{session, [] {}, false};
};

struct Case {
    const char* name;
    std::function<std::unique_ptr<Scene>()> open;
};

Case onboarding(const char* name, OnboardingStep step) {
    return {name, [step] { return std::make_unique<OnboardingScene>(step); }};
}

Case settings(const char* name, SettingsTab tab, std::optional<AccountInfo> account = std::nullopt) {
    return {name, [tab, account] { return std::make_unique<SettingsScene>(tab, account); }};
}

const Case cases[] = {
    onboarding("onboardingPrivacy", OnboardingStep::privacy),
    onboarding("onboardingCamera", OnboardingStep::cameraPermission),
    onboarding("onboardingUnits", OnboardingStep::units),
    onboarding("onboardingFrameCheck", OnboardingStep::frameCheck),
    onboarding("onboardingBaseline", OnboardingStep::baseline),
    onboarding("onboardingTryIt", OnboardingStep::tryIt),
    onboarding("onboardingNudges", OnboardingStep::nudgesOptIn),
    onboarding("onboardingDone", OnboardingStep::done),
    settings("settingsAccountGuest", SettingsTab::account),
    settings("settingsAccountSignedIn", SettingsTab::account, sampleAccount()),
    settings("settingsGeneral", SettingsTab::general),
    settings("settingsNudges", SettingsTab::nudges),
    settings("settingsCalibration", SettingsTab::calibration),
    settings("settingsPrivacy", SettingsTab::privacy),
    settings("settingsMcp", SettingsTab::mcp),
    settings("settingsSubscription", SettingsTab::subscription),
    {"signIn", [] { return std::make_unique<SignInScene>(); }},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

void activate(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}

// The widgets under `window` that a Tab may reach: shown, enabled and taking Tab focus.
std::vector<QWidget*> tabbable(QWidget& window) {
    std::vector<QWidget*> found;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(&window) &&
            widget->isEnabled())
            found.push_back(widget);
    return found;
}

// `stop`'s area and 4 px around it, as its window shows it.
QImage around(QWidget& stop) {
    QApplication::processEvents();
    QWidget* window = stop.window();
    const int reach = FocusRing::reachPx;
    return window->grab(QRect(stop.mapTo(window, QPoint()), stop.size()).adjusted(-reach, -reach, reach, reach))
        .toImage();
}

// The viewport of the scroll area `widget` scrolls in, or none.
QWidget* viewportOf(const QWidget& widget) {
    for (QWidget* outer = widget.parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(outer->parentWidget());
        if (area && area->viewport() == outer) return outer;
    }
    return nullptr;
}

std::string nameOf(const QWidget& widget) {
    const QString name = widget.objectName();
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    return (name.isEmpty() && button ? button->text() : name).toStdString() + " (" + widget.metaObject()->className() +
           ")";
}

// Where `widget` lies in `part`; the part does not move when a pane scrolls.
QRect placeIn(const QWidget& widget, const QWidget& part) {
    return {widget.mapTo(&part, QPoint()), widget.size()};
}

class FocusRingTest : public ::testing::TestWithParam<Case> {
protected:
    ScopedReducedMotion still{true};
};

TEST_P(FocusRingTest, TabReachesEveryControlInReadingOrderAndEachShowsItsRing) {
    const std::unique_ptr<Scene> scene = GetParam().open();
    QWidget& window = *scene->window;
    activate(window);
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();

    std::vector<QWidget*> chain;
    for (int step = 0; step < 60; ++step) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : &window, Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        if (!chain.empty() && stop == chain.front()) break;
        chain.push_back(stop);
        SCOPED_TRACE(nameOf(*stop));
        // A stop shows that it has the focus: no scroll area, no container.
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr);
        ASSERT_NE(FocusRing::of(*stop), nullptr);
        // A stop in a scrolled pane is scrolled into view, its ring with it.
        if (QWidget* viewport = viewportOf(*stop)) {
            const int reach = FocusRing::reachPx;
            EXPECT_TRUE(viewport->rect().contains(
                QRect(stop->mapTo(viewport, QPoint()), stop->size()).adjusted(-reach, -reach, reach, reach)))
                << "out of view";
        }
        const QImage focused = around(*stop);
        stop->clearFocus();
        EXPECT_NE(focused, around(*stop)) << "no ring shows";
        // Back on the stop without a ring, so the next Tab goes on from here.
        stop->setFocus(Qt::OtherFocusReason);
    }

    // Every control is reached, each once.
    const std::vector<QWidget*> controls = tabbable(window);
    EXPECT_EQ(std::set<QWidget*>(chain.begin(), chain.end()), std::set<QWidget*>(controls.begin(), controls.end()));
    EXPECT_EQ(chain.size(), controls.size());

    // Part by part, and in each part top to bottom and, on one line, leading to trailing.
    std::size_t lastPart = 0;
    const QWidget* previous = nullptr;
    for (QWidget* stop : chain) {
        SCOPED_TRACE(nameOf(*stop));
        std::size_t part = 0;
        while (part < scene->parts.size() && !scene->parts[part]->isAncestorOf(stop)) ++part;
        ASSERT_LT(part, scene->parts.size()) << "a stop outside the parts";
        EXPECT_GE(part, lastPart) << "back in an earlier part";
        if (previous && part == lastPart) {
            const QRect before = placeIn(*previous, *scene->parts[part]);
            const QRect now = placeIn(*stop, *scene->parts[part]);
            const bool below = now.top() >= before.bottom();
            const bool sameLineTrailing =
                now.top() < before.bottom() && now.bottom() > before.top() && now.left() >= before.right();
            EXPECT_TRUE(below || sameLineTrailing) << "after " << nameOf(*previous);
        }
        lastPart = part;
        previous = stop;
    }
}

TEST_P(FocusRingTest, AMouseClickGivesTheFocusWithoutARing) {
    std::size_t count = 0;
    {
        const std::unique_ptr<Scene> scene = GetParam().open();
        activate(*scene->window);
        count = tabbable(*scene->window).size();
    }
    for (std::size_t place = 0; place < count; ++place) {
        // Each control in a window of its own: a click may change what the window shows.
        const std::unique_ptr<Scene> scene = GetParam().open();
        QWidget& window = *scene->window;
        activate(window);
        const QPointer<QWidget> control = tabbable(window).at(place);
        SCOPED_TRACE(nameOf(*control));
        const QPoint centre = control->rect().center();
        // The press gives the focus...
        QTest::mousePress(control.data(), Qt::LeftButton, {}, centre);
        EXPECT_TRUE(control->hasFocus());
        const FocusRing* ring = FocusRing::of(*control);
        ASSERT_NE(ring, nullptr);
        EXPECT_FALSE(ring->showing());
        QTest::mouseRelease(control.data(), Qt::LeftButton, {}, centre);
        QApplication::processEvents();
        // ...and after the click no ring shows, unless the click took the window to another page, and the control
        // with it.
        if (!control || control->window() != &window || !control->isVisible()) continue;
        EXPECT_TRUE(control->hasFocus());
        // A field shows its text cursor while it has the focus, from the mouse too.
        if (qobject_cast<QLineEdit*>(control.data())) continue;
        const QImage focused = around(*control);
        control->clearFocus();
        EXPECT_EQ(focused, around(*control)) << "a ring shows after a click";
    }
}

INSTANTIATE_TEST_SUITE_P(PagesAndPanes, FocusRingTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FocusRingBadgeTest, AClickOnTheDefaultBadgeFocusesItsCardWithoutARing) {
    OnboardingScene scene(OnboardingStep::nudgesOptIn);
    activate(*scene.window);
    auto* number = findNamed(*scene.window, QStringLiteral("option-number"));
    auto* nudges = findNamed<QAbstractButton>(*scene.window, QStringLiteral("option-nudges"));
    auto* badge = findNamed(*scene.window, QStringLiteral("option-default-badge"));
    ASSERT_TRUE(number && nudges && badge);
    QTest::mouseClick(nudges, Qt::LeftButton, {}, nudges->rect().center());
    ASSERT_TRUE(nudges->hasFocus());
    QTest::mouseClick(badge, Qt::LeftButton, {}, badge->rect().center());
    EXPECT_TRUE(number->hasFocus());
    EXPECT_FALSE(scene.model->nudgesOn());
    ASSERT_NE(FocusRing::of(*number), nullptr);
    EXPECT_FALSE(FocusRing::of(*number)->showing());
    // Space acts on the card that has the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(scene.model->nudgesOn());
    EXPECT_TRUE(number->hasFocus());
}

// Leaving the window hides the ring; coming back shows what the control showed before: the ring after a Tab, none
// after a click.
TEST(FocusRingWindowTest, ComingBackToTheWindowShowsWhatTheControlShowedBefore) {
    SettingsScene scene(SettingsTab::general);
    activate(*scene.window);
    QWidget elsewhere;
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason}) {
        SCOPED_TRACE(reason);
        auto* control = findNamed(*scene.window, QStringLiteral("switch-launchAtLogin"));
        ASSERT_NE(control, nullptr);
        control->clearFocus();
        control->setFocus(reason);
        ASSERT_NE(FocusRing::of(*control), nullptr);
        const bool ringed = reason == Qt::TabFocusReason;
        EXPECT_EQ(FocusRing::of(*control)->showing(), ringed);
        activate(elsewhere);
        EXPECT_FALSE(FocusRing::of(*control)->showing());
        activate(*scene.window);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_EQ(FocusRing::of(*control)->showing(), ringed);
    }
}

// Backtab from the first tab wraps round to the pane's last control, far below the pane's top: the pane scrolls to
// show it with its ring.
TEST(FocusRingWindowTest, AControlReachedFromOutsideItsPaneIsScrolledIntoView) {
    SettingsScene scene(SettingsTab::privacy);
    activate(*scene.window);
    auto* first = findNamed(*scene.window, QStringLiteral("tab-account"));
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Backtab);
    QWidget* last = QApplication::focusWidget();
    ASSERT_TRUE(last && scene.parts.back()->isAncestorOf(last));
    QWidget* viewport = viewportOf(*last);
    ASSERT_NE(viewport, nullptr);
    const QRect shown = QRect(last->mapTo(viewport, QPoint()), last->size());
    EXPECT_GT(last->mapTo(scene.parts.back(), QPoint()).y(), viewport->height()) << "the pane does not need to scroll";
    EXPECT_TRUE(viewport->rect().contains(
        shown.adjusted(-FocusRing::reachPx, -FocusRing::reachPx, FocusRing::reachPx, FocusRing::reachPx)));
    ASSERT_NE(FocusRing::of(*last), nullptr);
    EXPECT_TRUE(FocusRing::of(*last)->showing());
}

// The ring's look on a pill, a card (also the one whose badge the ring gives way to), a switch and a sidebar tab:
// 2 px in the ring colour, 2 px clear of the shape.
TEST(FocusRingScreenTest, RingsOnAPillACardASwitchAndATab) {
    ScopedReducedMotion still(true);
    struct Shot {
        const char* name;
        Case scene;
        const char* control;
        // The straight side the ring is measured across; the default card's top gives way to its badge.
        Qt::Edge side = Qt::TopEdge;
    };
    const Shot shots[] = {
        {"focus-ring-pill", onboarding("privacy", OnboardingStep::privacy), "footer-continue"},
        {"focus-ring-card", onboarding("nudges", OnboardingStep::nudgesOptIn), "option-nudges"},
        {"focus-ring-card-default", onboarding("nudges", OnboardingStep::nudgesOptIn), "option-number", Qt::LeftEdge},
        {"focus-ring-switch", settings("general", SettingsTab::general), "switch-launchAtLogin"},
        {"focus-ring-tab", settings("general", SettingsTab::general), "tab-general"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        const std::unique_ptr<Scene> scene = shot.scene.open();
        QWidget& window = *scene->window;
        activate(window);
        auto* control = findNamed(window, QString::fromLatin1(shot.control));
        ASSERT_NE(control, nullptr);
        // The window gave its first control the focus when it opened, without a ring.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        control->setFocus(Qt::TabFocusReason);
        const FocusRing* ring = FocusRing::of(*control);
        ASSERT_TRUE(ring && ring->showing());

        QApplication::processEvents();
        const QImage image = grabWidget(window);
        // Across the middle of one straight side of the shape: the shape, 2 px clear, 2 px of ring, then clear.
        const QRectF outline = ring->outline().boundingRect();
        const bool top = shot.side == Qt::TopEdge;
        const QPoint edge =
            control->mapTo(&window, top ? QPoint(qRound(outline.center().x()), qRound(outline.top() + 3))
                                        : QPoint(qRound(outline.left() + 3), qRound(outline.center().y())));
        const auto outward = [&](int px) {
            return pixelAt(image, edge.x() - (top ? 0 : px), edge.y() - (top ? px : 0));
        };
        EXPECT_TRUE(colourNear(outward(4), OstColor::ring));
        EXPECT_TRUE(colourNear(outward(3), OstColor::ring));
        for (int clear : {1, 2, 5}) EXPECT_FALSE(colourNear(outward(clear), OstColor::ring, 60)) << clear;

        const int marginPx = 16;
        writeScreen(image.copy(QRect(control->mapTo(&window, QPoint()), control->size())
                                   .adjusted(-marginPx, -marginPx, marginPx, marginPx)),
                    shot.name);
    }
}

}  // namespace
}  // namespace ostrel::test
