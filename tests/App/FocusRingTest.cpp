// Keyboard focus across the onboarding pages, the settings panes and the sign-in form: Tab reaches every control in
// reading order, each shows its ring while the keyboard is in use and none after the mouse, nothing that shows no
// focus is a stop, and no ring touches a text beside it. The windows as their controllers open them: the first Tab
// shows the focus where it is, Space and Return act, Escape closes, and no other focus mark shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <set>

#include "Account/SessionModel.hpp"
#include "Account/SignInView.hpp"
#include "Account/SignInWindowController.hpp"
#include "Calibration/CalibrationGuideWindowController.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/FocusVisible.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "FakeAuthService.hpp"
#include "Grab.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingView.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "ScopedOverrides.hpp"
#include "ScriptedGateway.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"
#include "SettingsRig.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"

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
            step, OnboardingModel::Dependencies{.gateway = &engine, .timers = &timers, .unit = WeightUnit::kg});
        view = std::make_unique<OnboardingView>(*model, settings);
        window = view.get();
        parts = {view->page(), view->footer()};
    }
    TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    FakeClock clock;
    ManualTimerFactory timers{clock};
    ScriptedGateway engine;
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
    explicit SignInScene(bool creating = false) : view{session, [] {}, creating} {
        window = &view;
        parts = {&view};
    }
    // An e-mail and a password: Sign in is offered.
    void fill() {
        findNamed<QLineEdit>(view, QStringLiteral("emailField"))->setText(QStringLiteral("a@b.c"));
        findNamed<QLineEdit>(view, QStringLiteral("passwordField"))->setText(QStringLiteral("secret"));
    }
    FakeAuthService* service = new FakeAuthService;
    SessionModel session{std::unique_ptr<AuthService>(service)};
    SignInView view;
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
    {"createAccount", [] { return std::make_unique<SignInScene>(true); }},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// A click on the window's own background: the mouse is in use, and no control takes the focus.
void clickBackground(QWidget& window) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(1, 1));
}

// Tab onto `control` from the widget before it in the window's Tab order; the first Tab after mouse use may only
// show where the focus is.
void tabOnto(QWidget& control) {
    control.previousInFocusChain()->setFocus(Qt::OtherFocusReason);
    for (int tabs = 0; tabs < 2 && !control.hasFocus(); ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(control.hasFocus());
}

// The names of the controls under `window` whose ring shows.
std::vector<std::string> ringsShown(const QWidget& window) {
    std::vector<std::string> shown;
    for (const FocusRing* ring : window.findChildren<FocusRing*>())
        if (ring->showing()) shown.push_back(ring->parent()->objectName().toStdString());
    return shown;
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
    for (const bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard ? "Tab" : "click");
        auto* control = findNamed(*scene.window, QStringLiteral("switch-launchAtLogin"));
        ASSERT_NE(control, nullptr);
        if (keyboard) {
            tabOnto(*control);
        } else {
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        }
        ASSERT_TRUE(control->hasFocus());
        ASSERT_NE(FocusRing::of(*control), nullptr);
        EXPECT_EQ(FocusRing::of(*control)->showing(), keyboard);
        activate(elsewhere);
        EXPECT_FALSE(FocusRing::of(*control)->showing());
        activate(*scene.window);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_EQ(FocusRing::of(*control)->showing(), keyboard);
    }
}

// Delete… at the foot of Privacy & Data, far below the pane's top, reached from outside the pane (Backtab from the
// first tab wraps round to it) or from the control before it (Tab): the pane scrolls to show the control's whole
// row, its title and the explanation under it, and the ring's reach around the control.
TEST(FocusRingWindowTest, AControlReachedByKeyIsScrolledIntoViewWithItsWholeRow) {
    struct Way {
        const char* name;
        std::function<void(QWidget& window, QWidget& control)> reach;
    };
    const Way ways[] = {
        {"Backtab from the first tab",
         [](QWidget& window, QWidget&) {
             auto* first = findNamed(window, QStringLiteral("tab-account"));
             ASSERT_NE(first, nullptr);
             first->setFocus(Qt::OtherFocusReason);
             // The first Backtab after the mouse shows where the focus is, the next one moves it.
             QTest::keyClick(first, Qt::Key_Backtab);
             ASSERT_TRUE(first->hasFocus());
             QTest::keyClick(first, Qt::Key_Backtab);
         }},
        {"Tab from the control before it", [](QWidget&, QWidget& control) { tabOnto(control); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SettingsScene scene(SettingsTab::privacy);
        activate(*scene.window);
        auto* remove = findNamed(*scene.window, QStringLiteral("button-delete"));
        ASSERT_NE(remove, nullptr);
        clickBackground(*scene.window);
        way.reach(*scene.window, *remove);
        ASSERT_TRUE(remove->hasFocus());
        QWidget* viewport = viewportOf(*remove);
        ASSERT_NE(viewport, nullptr);
        EXPECT_GT(remove->mapTo(scene.parts.back(), QPoint()).y(), viewport->height())
            << "the pane does not need to scroll";
        const auto shown = [viewport](const QWidget& widget) {
            return QRect(widget.mapTo(viewport, QPoint()), widget.size());
        };
        const int reach = FocusRing::reachPx;
        const QRect ring = shown(*remove).adjusted(-reach, -reach, reach, reach);
        EXPECT_TRUE(viewport->rect().contains(ring)) << "the ring's reach at " << ring.top() << ".." << ring.bottom()
                                                     << " in a viewport of " << viewport->height();
        std::vector<const QWidget*> texts;
        for (const QWidget* widget : remove->parentWidget()->findChildren<QWidget*>())
            if (qobject_cast<const StyledLabel*>(widget) || qobject_cast<const QLabel*>(widget))
                texts.push_back(widget);
        ASSERT_GE(texts.size(), 2U) << "the title and the explanation";
        for (const QWidget* text : texts) {
            const QRect place = shown(*text);
            EXPECT_TRUE(viewport->rect().contains(place))
                << "a text at " << place.top() << ".." << place.bottom() << " in a viewport of " << viewport->height();
        }
        ASSERT_NE(FocusRing::of(*remove), nullptr);
        EXPECT_TRUE(FocusRing::of(*remove)->showing());
    }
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
        tabOnto(*control);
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

// The texts under `window` other than `control`'s own, as they show on screen: their ink, in window coordinates.
QImage textInkAround(QWidget& window, const QWidget& control) {
    QImage ink(window.size(), QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(widget);
        const bool text = qobject_cast<StyledLabel*>(widget) || (label && !label->text().isEmpty());
        if (!text || !widget->isVisible() || control.isAncestorOf(widget)) continue;
        widget->render(&ink, widget->mapTo(&window, QPoint()), widget->visibleRegion(), QWidget::DrawChildren);
    }
    return ink;
}

// Whether `ink` holds ink within `reachPx` of `point`, across and along.
bool inkNear(const QImage& ink, QPoint point, int reachPx) {
    const QRect near = QRect(point, QSize(1, 1)).adjusted(-reachPx, -reachPx, reachPx, reachPx) & ink.rect();
    for (int y = near.top(); y <= near.bottom(); ++y)
        for (int x = near.left(); x <= near.right(); ++x)
            if (qAlpha(ink.pixel(x, y)) > 40) return true;
    return false;
}

// No ring touches a text beside its control: between every pixel of the ring, its faint smoothed edge too, and the
// nearest ink of another text there are at least two clear pixels.
TEST_P(FocusRingTest, NoRingTouchesATextBesideIt) {
    const std::unique_ptr<Scene> scene = GetParam().open();
    QWidget& window = *scene->window;
    activate(window);
    const std::vector<QWidget*> controls = tabbable(window);
    ASSERT_FALSE(controls.empty());
    tabOnto(*controls.front());
    for (QWidget* control : controls) {
        SCOPED_TRACE(nameOf(*control));
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(FocusRing::of(*control) && FocusRing::of(*control)->showing());
        QApplication::processEvents();
        const QImage ringed = grabWidget(window);
        const QImage ink = textInkAround(window, *control);
        control->clearFocus();
        const QImage plain = grabWidget(window);
        const QRect box(control->mapTo(&window, QPoint()), control->size());
        constexpr int clearPx = 2;
        int touching = 0;
        QPoint first;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                // A ring pixel: outside the control (a field's text cursor comes and goes with the focus too).
                if (box.contains(x, y) || ringed.pixel(x, y) == plain.pixel(x, y)) continue;
                if (inkNear(ink, QPoint(x, y), clearPx) && touching++ == 0) first = {x, y};
            }
        EXPECT_EQ(touching, 0) << "first at (" << first.x() << ", " << first.y() << ")";
    }
}

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<OpenWindow>()> open;
    // The control that holds the focus when the window opens.
    const char* firstStop;
    bool escapeCloses;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

const WindowCase windowCases[] = {
    {"onboarding", opener<OnboardingWindowRig>(), "footer-continue", false},
    {"guide", opener<GuideWindowRig>(), "guide-cancel", true},
    {"settings", opener<SettingsWindowRig>(), "tab-account", true},
    {"settingsOnGeneral", opener<SettingsWindowRigOn<SettingsTab::general>>(), "tab-general", true},
    {"signIn", opener<SignInWindowRig>(), "appleButton", true},
};

class KeyboardWindowTest : public ::testing::TestWithParam<WindowCase> {
protected:
    ScopedReducedMotion still{true};
};

// The window opens with the focus on its first control and no ring, as after the click that opened it; the first
// Tab shows the ring where the focus is, also where that control is the window's only stop.
TEST_P(KeyboardWindowTest, TheFirstTabShowsTheRingWhereTheFocusIs) {
    const std::unique_ptr<OpenWindow> opened = GetParam().open();
    ASSERT_TRUE(opened->window);
    QWidget& window = *opened->window;
    activate(window);
    clickBackground(window);
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName().toStdString(), GetParam().firstStop);
    EXPECT_EQ(ringsShown(window), std::vector<std::string>());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(ringsShown(window), std::vector<std::string>{GetParam().firstStop});
}

TEST_P(KeyboardWindowTest, EscapeClosesTheWindowAsItsCloseButtonDoesButNotTheOnboarding) {
    const std::unique_ptr<OpenWindow> opened = GetParam().open();
    ASSERT_TRUE(opened->window);
    activate(*opened->window);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool open = opened->window && opened->window->isVisible();
    EXPECT_EQ(open, !GetParam().escapeCloses);
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyboardWindowTest, ::testing::ValuesIn(windowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// Ctrl+, in the onboarding opens Settings on General, as the status menu's item does: the keyboard is on General,
// showing its ring since the keyboard is in use, and Tab goes on to the next tab.
TEST(KeyboardUseTest, SettingsOpenedByItsKeyHasTheKeyboardOnTheChosenTab) {
    ScopedReducedMotion still(true);
    SettingsWindowRigOn<SettingsTab::general> settings;
    StatusItemController item;
    item.setCallbacks({.onRecalibrate = [] {}, .onDashboard = [] {}, .onSettings = [&settings] { settings.open(); }});
    new MenuKeys(item.menu());
    const std::unique_ptr<OpenWindow> onboarding = opener<OnboardingWindowRig>()();
    ASSERT_TRUE(onboarding->window);
    activate(*onboarding->window);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
    QWidget* window = settings.controller.window();
    ASSERT_NE(window, nullptr) << "Ctrl+, opened no settings window";
    ASSERT_TRUE(waitUntil([window] { return QApplication::activeWindow() == window; }));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName().toStdString(), "tab-general");
    EXPECT_EQ(ringsShown(*window), std::vector<std::string>{"tab-general"});
    QTest::keyClick(focused, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "tab-nudges");
    EXPECT_EQ(ringsShown(*window), std::vector<std::string>{"tab-nudges"});
}

// Space, Return and Enter on Continue each turn the page, and the new page's first stop takes the focus, showing its
// ring while the keyboard is in use.
TEST(KeyboardUseTest, AKeyOnContinueGivesTheNextPagesFirstStopTheFocus) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        OnboardingScene scene(OnboardingStep::privacy);
        activate(*scene.window);
        auto* next = findNamed(*scene.window, QStringLiteral("footer-continue"));
        ASSERT_NE(next, nullptr);
        tabOnto(*next);
        QTest::keyClick(next, key);
        EXPECT_EQ(scene.model->step(), OnboardingStep::cameraPermission);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QStringLiteral("camera-request"));
        EXPECT_EQ(ringsShown(*scene.window), std::vector<std::string>{"camera-request"});
    }
}

// Return acts where the focus is: on a button as Space does, in a field of the sign-in form as the form's default
// action.
TEST(KeyboardUseTest, ReturnInTheSignInFormActsWhereTheFocusIs) {
    struct Stop {
        const char* control;
        const char* call;
    };
    for (const Stop stop : {Stop{"appleButton", "apple"}, Stop{"passwordField", "signIn a@b.c secret"},
                            Stop{"forgotLink", "reset a@b.c"}}) {
        SCOPED_TRACE(stop.control);
        SignInScene scene;
        activate(*scene.window);
        scene.fill();
        auto* control = findNamed(*scene.window, QString::fromLatin1(stop.control));
        ASSERT_NE(control, nullptr);
        tabOnto(*control);
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_EQ(scene.service->calls, std::vector<std::string>{stop.call});
    }
}

// A scene held as a window.
struct SceneWindow final : OpenWindow {
    explicit SceneWindow(std::unique_ptr<Scene> shown) : scene(std::move(shown)) { window = scene->window; }
    std::unique_ptr<Scene> scene;
};

template <typename S, typename... Args>
std::function<std::unique_ptr<OpenWindow>()> sceneOpener(Args... args) {
    return [=] { return std::make_unique<SceneWindow>(std::make_unique<S>(args...)); };
}

// Any key after the mouse switches keyboard use on, and the ring shows where the key leaves the focus: on the stop
// an arrow passed it to, on the tab Space acted on, in the field a letter went into. A click on the control that
// already held the focus points at it as any click does: the next Tab moves on from it. So does a click on a control
// of a window behind another, which the window system brings to the front after the press gave the control the
// window's focus.
TEST(KeyboardUseTest, AKeyAfterAClickShowsTheRingWhereItLeavesTheFocus) {
    ScopedReducedMotion still(true);
    struct KeyAfterClick {
        const char* name;
        std::function<std::unique_ptr<OpenWindow>()> open;
        const char* clicked;
        // Whether the clicked control holds its window's focus before the click.
        bool focusedBefore;
        Qt::Key key;
        const char* focused;
        // Whether another window is in front when the click comes.
        bool behind = false;
    };
    const KeyAfterClick cases[] = {
        {"Down after a click on the Apple button", sceneOpener<SignInScene>(), "appleButton", true, Qt::Key_Down,
         "emailField"},
        {"Space after a click on a settings tab", sceneOpener<SettingsScene>(SettingsTab::general), "tab-privacy",
         false, Qt::Key_Space, "tab-privacy"},
        {"a letter after a click in a field", sceneOpener<SignInScene>(), "emailField", false, Qt::Key_A, "emailField"},
        {"Tab after a click on the focused control", opener<SettingsWindowRig>(), "tab-account", true, Qt::Key_Tab,
         "tab-general"},
        {"Tab after a click on a control of a window behind another", opener<SettingsWindowRig>(), "tab-general", false,
         Qt::Key_Tab, "tab-nudges", true},
    };
    for (const KeyAfterClick& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<OpenWindow> opened = c.open();
        ASSERT_TRUE(opened->window);
        QWidget& window = *opened->window;
        activate(window);
        const std::unique_ptr<OpenWindow> front = c.behind ? opener<SignInWindowRig>()() : nullptr;
        if (front) activate(*front->window);
        auto* control = findNamed(window, QString::fromLatin1(c.clicked));
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(window.focusWidget() == control, c.focusedBefore);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        // The window system brings a window behind to the front in answer to the press.
        activate(window);
        ASSERT_TRUE(control->hasFocus());
        ASSERT_EQ(ringsShown(window), std::vector<std::string>());
        QTest::keyClick(control, c.key);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName().toStdString(), c.focused);
        EXPECT_EQ(ringsShown(window), std::vector<std::string>{c.focused});
    }
}

// Return and Enter act on a focused button as Space does, also on one that draws no ring.
TEST(KeyboardUseTest, ReturnActsOnAFocusedButtonWithoutARing) {
    // As the application does at launch.
    FocusVisible::instance();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Plain"), &window);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
        activate(window);
        button->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(FocusRing::of(*button), nullptr);
        QTest::keyClick(button, key);
        EXPECT_EQ(clicks, 1);
    }
}

// A click on a control that hides or disables it: Qt passes the focus on, and no ring shows anywhere, even when the
// keyboard was in use before the click.
TEST(KeyboardUseTest, AClickThatHidesOrDisablesItsControlLeavesNoRing) {
    struct Click {
        const char* name;
        std::function<std::unique_ptr<Scene>()> open;
        const char* control;
        std::function<void(Scene&)> prepare = [](Scene&) {};
    };
    const Click clicks[] = {
        {"capture on the try-it page", [] { return std::make_unique<OnboardingScene>(OnboardingStep::tryIt); },
         "slouch-capture"},
        {"Sign in in a filled form", [] { return std::make_unique<SignInScene>(); }, "primaryButton",
         [](Scene& scene) { static_cast<SignInScene&>(scene).fill(); }},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        const std::unique_ptr<Scene> scene = click.open();
        QWidget& window = *scene->window;
        activate(window);
        click.prepare(*scene);
        auto* control = findNamed(window, QString::fromLatin1(click.control));
        ASSERT_NE(control, nullptr);
        tabOnto(*control);
        ASSERT_EQ(ringsShown(window), std::vector<std::string>{click.control});
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        QApplication::processEvents();
        ASSERT_FALSE(control->isVisible() && control->isEnabled()) << "the click did not take the control away";
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(ringsShown(window), std::vector<std::string>());
    }
}

// A style-sheeted push button with the focus paints itself as it does without: the style adds no box, tint or
// corners of its own beside the ring.
TEST(FocusRingMarkTest, AStyleSheetedButtonShowsNoFocusMarkOfTheStyle) {
    struct Button {
        const char* name;
        std::function<std::unique_ptr<Scene>()> open;
        const char* control;
    };
    const Button buttons[] = {
        {"Delete in the privacy pane", [] { return std::make_unique<SettingsScene>(SettingsTab::privacy); },
         "button-delete"},
        {"Continue with Apple", [] { return std::make_unique<SignInScene>(); }, "appleButton"},
    };
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.name);
        const std::unique_ptr<Scene> scene = button.open();
        activate(*scene->window);
        auto* control = findNamed(*scene->window, QString::fromLatin1(button.control));
        ASSERT_NE(control, nullptr);
        // The ring lies on the window, outside the control: the control's own picture holds only what it paints.
        control->clearFocus();
        const QImage plain = grabWidget(*control);
        tabOnto(*control);
        ASSERT_TRUE(FocusRing::of(*control)->showing());
        const QImage focused = grabWidget(*control);
        ASSERT_EQ(focused.size(), plain.size());
        int marked = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) marked += focused.pixel(x, y) != plain.pixel(x, y);
        EXPECT_EQ(marked, 0) << "pixels of another focus mark";
    }
}

}  // namespace
}  // namespace ostrel::test
