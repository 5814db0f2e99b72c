#include "Onboarding/OnboardingView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QHBoxLayout>
#include <QtTest/QTest>

#include "Copy/Copy.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "TextInk.hpp"
#include "App/NudgeRouting.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OptionCard.hpp"
#include "ScriptedGateway.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using Step = OnboardingStep;

// An onboarding view over a scripted engine, its footer storing through a settings model over a temporary file.
struct ViewRig {
    explicit ViewRig(Step entry, bool withEngine = true) {
        model = std::make_unique<OnboardingModel>(
            entry, OnboardingModel::Dependencies{
                       .gateway = withEngine ? &engine : nullptr, .timers = &timers, .unit = WeightUnit::kg});
        view = std::make_unique<OnboardingView>(*model, settings);
        view->show();
        QApplication::processEvents();
    }
    QString path() const { return QString::fromStdString((dir.path() / "settings.ini").string()); }
    QVariant stored(const char* key) const { return openSettingsFile(path())->value(key); }
    // The child named `name`, or none.
    template <typename T = QWidget>
    T* find(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    void click(const char* name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        QApplication::processEvents();
    }
    // Whether the child named `name` is there and on screen.
    bool shown(const char* name) const {
        QWidget* widget = find(name);
        return widget && widget->isVisibleTo(view.get());
    }
    QString textOf(const char* name) const {
        auto* label = find<StyledLabel>(name);
        return label ? label->text() : QString();
    }

    test::TempDir dir;
    AppSettings settings{openSettingsFile(path())};
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    test::ScriptedGateway engine;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<OnboardingView> view;
};

// Where a label's lines lie, in the view's coordinates: the label draws its block of lines at the top of its area,
// or centred or at the bottom when its style says so.
QRectF textBlock(const StyledLabel& label, const QWidget& root) {
    const double blockPx = label.heightForWidth(label.width());
    double top = 0;
    if (label.style().alignment & Qt::AlignVCenter) top = (label.height() - blockPx) / 2.0;
    if (label.style().alignment & Qt::AlignBottom) top = label.height() - blockPx;
    const QPoint origin = label.mapTo(&root, QPoint(0, 0));
    return {double(origin.x()), origin.y() + top, double(label.width()), blockPx};
}

// A widget's rectangle in the view's coordinates.
QRectF rectIn(const QWidget& widget, const QWidget& root) {
    return {QPointF(widget.mapTo(&root, QPoint(0, 0))), QSizeF(widget.size())};
}

// The label under `root` that shows `text`.
StyledLabel* labelShowing(const QWidget& root, std::string_view text) {
    for (StyledLabel* label : root.findChildren<StyledLabel*>())
        if (label->text() == qstr(text)) return label;
    ADD_FAILURE() << "no label shows " << text;
    return nullptr;
}

// The moments of a capture on the try-it page, each reached from the page at rest through its own buttons.
enum class Capture { atRest, running, failed, retried };

std::string_view nameOf(Capture moment) {
    constexpr std::string_view names[] = {"at rest", "while a capture counts", "after a failed capture", "on the retry"};
    return names[static_cast<int>(moment)];
}

void reach(ViewRig& rig, Capture moment) {
    if (moment == Capture::atRest) return;
    rig.click("slouch-capture");
    if (moment == Capture::running) return;
    rig.engine.answerSlouch(CalibrationFailure::tooDark);
    QApplication::processEvents();
    if (moment == Capture::retried) rig.click("slouch-capture");
}

TEST(OnboardingViewTest, FooterControlsPerStep) {
    struct Case {
        Step step;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {Step::privacy, {"footer-continue"}},
        {Step::cameraPermission, {"footer-back"}},
        {Step::units, {"footer-back", "footer-continue"}},
        {Step::frameCheck, {"footer-back"}},
        {Step::baseline, {"footer-cancel"}},
        {Step::tryIt, {"footer-back"}},
        {Step::nudgesOptIn, {"footer-back", "footer-continue"}},
        {Step::done, {"footer-note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(caseName(c.step)));
        ViewRig rig(c.step, false);
        for (const char* name : {"footer-continue", "footer-back", "footer-cancel", "footer-note"}) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), std::string_view(name)) != c.shown.end();
            EXPECT_EQ(rig.find(name) != nullptr, expected) << name;
        }
        for (int raw = 1; raw <= 8; ++raw) {
            auto* dot = rig.find(QStringLiteral("footer-dot-%1").arg(raw).toLatin1().constData());
            ASSERT_NE(dot, nullptr);
            EXPECT_EQ(dot->property("current").toBool(), raw == rawValue(c.step));
        }
        EXPECT_NE(rig.find(QStringLiteral("onboarding-page-%1")
                               .arg(QString::fromLatin1(caseName(c.step).data(), caseName(c.step).size()))
                               .toLatin1()
                               .constData()),
                  nullptr);
    }
}

TEST(OnboardingViewTest, ContinueStoresThePagesChoiceBeforeThePageChanges) {
    {
        ViewRig rig(Step::units);
        rig.click("footer-continue");  // untouched choice
        EXPECT_EQ(rig.stored(SettingsKey::unit).toString(), "kg");
        EXPECT_EQ(rig.model->step(), Step::frameCheck);
    }
    {
        ViewRig rig(Step::units);
        rig.click("unit-lb");
        EXPECT_EQ(rig.model->unit(), WeightUnit::lb);
        rig.click("footer-back");
        EXPECT_FALSE(rig.stored(SettingsKey::unit).isValid());
        EXPECT_EQ(rig.model->step(), Step::cameraPermission);
        rig.model->advance();
        QApplication::processEvents();
        // The page comes back with the last choice; Continue stores it, and the store happened before the move.
        EXPECT_TRUE(rig.find<QAbstractButton>("unit-lb") != nullptr);
        QObject::connect(rig.model.get(), &OnboardingModel::stepChanged,
                         [&] { EXPECT_EQ(rig.stored(SettingsKey::unit).toString(), "lb"); });
        rig.click("footer-continue");
        EXPECT_EQ(rig.stored(SettingsKey::unit).toString(), "lb");
    }
    {
        ViewRig rig(Step::nudgesOptIn);
        rig.click("footer-continue");
        EXPECT_EQ(rig.stored(SettingsKey::nudgesEnabled).toString(), "false");
        EXPECT_EQ(rig.model->step(), Step::done);
    }
    {
        ViewRig rig(Step::nudgesOptIn);
        rig.click("option-nudges");
        EXPECT_TRUE(rig.find<OptionCard>("option-nudges")->selected());
        EXPECT_FALSE(rig.find<OptionCard>("option-number")->selected());
        EXPECT_TRUE(rig.find<OptionCard>("option-number")->isDefault());
        rig.click("footer-back");
        EXPECT_FALSE(rig.stored(SettingsKey::nudgesEnabled).isValid());
        rig.model->advance();
        QApplication::processEvents();
        rig.click("footer-continue");
        EXPECT_EQ(rig.stored(SettingsKey::nudgesEnabled).toString(), "true");
    }
}

TEST(OnboardingViewTest, CancelOnTheBaselineStopsCountingAndStepsBack) {
    ViewRig rig(Step::baseline);
    EXPECT_TRUE(rig.model->calibrating());  // the page started the hold
    EXPECT_EQ(rig.textOf("stage-countdown"), "10");
    rig.timers.advance(3.0);
    QApplication::processEvents();
    EXPECT_EQ(rig.textOf("stage-countdown"), "7");
    rig.click("footer-cancel");
    EXPECT_FALSE(rig.model->calibrating());
    EXPECT_EQ(rig.model->step(), Step::frameCheck);
}

TEST(OnboardingViewTest, FrameCheckContinueFollowsPresenceAndCamera) {
    struct Case {
        bool presence;
        bool missing;
        bool offered;
        const char* below;  // the line under Continue
    };
    const Case cases[] = {
        {true, false, true, nullptr},
        {false, false, false, "frame-hint"},
        {true, true, false, "frame-finish-later"},
        {false, true, false, "frame-finish-later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.presence << c.missing);
        ViewRig rig(Step::frameCheck);
        EngineUpdate update = rig.engine.update();
        update.frame = PostureFrame{UnknownFrame{.presence = c.presence}};
        if (c.missing) update.runState.value = RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}};
        rig.engine.publish(update);
        QApplication::processEvents();
        auto* proceed = rig.find<QAbstractButton>("frame-continue");
        ASSERT_NE(proceed, nullptr);
        EXPECT_EQ(proceed->isEnabled(), c.offered);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(proceed->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_DOUBLE_EQ(effect->opacity(), c.offered ? 1.0 : 0.4);
        EXPECT_EQ(rig.shown("live-marker"), !c.missing);
        EXPECT_EQ(rig.shown("frame-no-camera"), c.missing);
        for (const char* name : {"frame-hint", "frame-finish-later"})
            EXPECT_EQ(rig.shown(name), c.below && std::string_view(name) == c.below) << name;
        proceed->click();
        QApplication::processEvents();
        EXPECT_EQ(rig.model->step(), c.offered ? Step::baseline : Step::frameCheck);
    }
}

TEST(OnboardingViewTest, TryItReadoutShowsKilogramsAndTheLeanLine) {
    ViewRig rig(Step::tryIt, false);
    rig.model->setUnit(WeightUnit::lb);
    rig.model->setFixtureKg(15.0);
    rig.model->setFixtureTilt(23);
    QApplication::processEvents();
    EXPECT_EQ(rig.textOf("readout-number"), "15");
    EXPECT_EQ(rig.textOf("readout-lean"), "≈ a watermelon · 23° lean");
    EXPECT_EQ(rig.textOf("baseline-tag"), "BASELINE 5.4 KG");
    rig.model->setFixtureTilt(std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(rig.shown("readout-lean"));
}

// "kg" rests on the digits' baseline: measured as laid out, each label's top in the page plus its face's ascent
// (a label draws its first line from its top).
TEST(OnboardingViewTest, TryItUnitSitsOnTheNumbersBaseline) {
    ViewRig rig(Step::tryIt, false);
    rig.model->setFixtureKg(15.0);
    QApplication::processEvents();
    auto* number = rig.find<StyledLabel>("readout-number");
    auto* unit = rig.find<StyledLabel>("readout-unit");
    ASSERT_NE(number, nullptr);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(number->text(), "15");
    auto baseline = [&](const StyledLabel& label) {
        return label.mapTo(rig.view.get(), QPoint(0, 0)).y() + label.contentsRect().top() +
               QFontMetricsF(label.font()).ascent();
    };
    EXPECT_NEAR(baseline(*unit), baseline(*number), 1.0);
}

TEST(OnboardingViewTest, TryItCaptureRowFollowsTheCapture) {
    ViewRig rig(Step::tryIt);
    EXPECT_FALSE(rig.shown("slouch-failure"));
    rig.click("slouch-capture");
    EXPECT_FALSE(rig.shown("slouch-capture"));
    EXPECT_TRUE(rig.shown("slouch-countdown"));
    EXPECT_EQ(rig.textOf("slouch-countdown"), "5");
    rig.engine.answerSlouch(CalibrationFailure::tooDark);
    QApplication::processEvents();
    EXPECT_TRUE(rig.shown("slouch-capture"));
    EXPECT_FALSE(rig.shown("slouch-countdown"));
    EXPECT_TRUE(rig.shown("slouch-failure"));
    auto* failure = rig.find<StyledLabel>("slouch-failure");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), "tooDark");
    EXPECT_EQ(failure->style().colour, OstColor::clay500);
    rig.click("slouch-skip");
    EXPECT_EQ(rig.model->step(), Step::nudgesOptIn);
}

// Counts the layout passes a widget is asked for.
struct LayoutRequests : QObject {
    explicit LayoutRequests(QWidget& watched) { watched.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
    int count = 0;
};

// A live reading that changes no text asks for no layout pass: only the failure line's coming or going does.
TEST(OnboardingViewTest, TryItPageIsLaidOutAgainOnlyWhenTheFailureLineComesOrGoes) {
    ViewRig rig(Step::tryIt);
    auto* failure = rig.find("slouch-failure");
    ASSERT_NE(failure, nullptr);
    // A layout pass posts the next one up the tree: each pass of the event loop climbs one level.
    const auto settle = [] {
        for (int pass = 0; pass < 8; ++pass) QApplication::processEvents();
    };
    rig.model->setFixtureKg(12.0);
    settle();
    LayoutRequests requests(*failure->parentWidget());
    const auto readings = [&] {
        for (double kg : {12.01, 12.02, 12.03}) {
            rig.model->setFixtureKg(kg);
            settle();
        }
    };
    readings();
    EXPECT_EQ(requests.count, 0) << "at rest";
    reach(rig, Capture::failed);
    settle();
    EXPECT_GT(requests.count, 0) << "the failure line came";
    requests.count = 0;
    readings();
    EXPECT_EQ(requests.count, 0) << "while the failure shows";
}

TEST(OnboardingViewTest, ChoicesReachTheSharedSettingsAndTheEngineAtOnce) {
    ViewRig rig(Step::units, false);
    std::vector<NudgeSettingsSnapshot> pushed;
    NudgeSettingsPush push(rig.settings,
                           [&](NudgeSettingsSnapshot snapshot, std::optional<QuietHours>) { pushed.push_back(snapshot); });
    push.start();
    ASSERT_FALSE(rig.settings.nudgesEnabled());
    rig.settings.setUnit(WeightUnit::kg);
    int unitSignals = 0;
    QObject::connect(&rig.settings, &AppSettings::unitChanged, [&] { ++unitSignals; });

    rig.click("unit-lb");
    rig.click("footer-continue");
    EXPECT_EQ(rig.settings.unit(), WeightUnit::lb);
    EXPECT_EQ(unitSignals, 1);

    for (Step step = rig.model->step(); step != Step::nudgesOptIn; step = rig.model->step()) rig.model->advance();
    QApplication::processEvents();
    rig.click("option-nudges");
    const std::size_t pushesBefore = pushed.size();
    rig.click("footer-continue");
    EXPECT_TRUE(rig.settings.nudgesEnabled());
    // The engine has the opt-in once the turn of the click is over, as for a change made in Settings.
    ASSERT_EQ(pushed.size(), pushesBefore + 1);
    EXPECT_TRUE(pushed.back().enabled);
}

// Presses that a model update interrupts: the pressed control is still there when the button is released, so the
// press becomes a click.
TEST(OnboardingViewTest, AModelUpdateBetweenPressAndReleaseKeepsTheClick) {
    struct Case {
        Step step;
        const char* button;
        void (*update)(ViewRig&);
        bool (*clicked)(const OnboardingModel&);
    };
    const Case cases[] = {
        {Step::tryIt, "slouch-capture",
         [](ViewRig& rig) {
             EngineUpdate update = rig.engine.update();
             update.frame = PostureFrame{DerivedFrame{.tiltDeg = 18, .loadKg = 12.5, .presence = true}};
             rig.engine.publish(update);
         },
         [](const OnboardingModel& model) { return model.slouchCapturing(); }},
        {Step::baseline, "footer-cancel", [](ViewRig& rig) { rig.timers.advance(1.0); },
         [](const OnboardingModel& model) { return model.step() == Step::frameCheck; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ViewRig rig(c.step);
        QApplication::setActiveWindow(rig.view.get());
        const QPointer<QAbstractButton> button = rig.find<QAbstractButton>(c.button);
        ASSERT_TRUE(button);
        button->setFocus();
        const QString countdownBefore = rig.textOf("stage-countdown");
        const QString readoutBefore = rig.textOf("readout-number");
        QTest::mousePress(button.data(), Qt::LeftButton);
        c.update(rig);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The update reached the page...
        EXPECT_NE(rig.textOf("stage-countdown") + rig.textOf("readout-number"), countdownBefore + readoutBefore);
        // ...and left the pressed control, and the focus on it, where they were.
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isDown());
        EXPECT_TRUE(button->hasFocus());
        QTest::mouseRelease(button.data(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(c.clicked(*rig.model));
    }
}

// The frame check's box is always 270 high; the try-it page's box keeps the height it has at rest without a camera,
// while a capture counts, after a failed capture and on the retry.
TEST(OnboardingViewTest, CameraBoxesKeepTheirHeightInEveryState) {
    struct Case {
        Step step;
        bool missing;
        Capture moment;
        std::optional<int> heightPx;  // none: the height at rest
    };
    const Case cases[] = {
        {Step::frameCheck, false, Capture::atRest, 270}, {Step::frameCheck, true, Capture::atRest, 270},
        {Step::tryIt, true, Capture::atRest, std::nullopt}, {Step::tryIt, false, Capture::running, std::nullopt},
        {Step::tryIt, false, Capture::failed, std::nullopt}, {Step::tryIt, false, Capture::retried, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << caseName(c.step) << " missing " << c.missing << " " << nameOf(c.moment));
        const ViewRig resting(c.step);
        ASSERT_NE(resting.find("viewfinder"), nullptr);
        const int restingPx = resting.find("viewfinder")->height();
        ViewRig rig(c.step);
        if (c.missing) {
            EngineUpdate update = rig.engine.update();
            update.runState.value = RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}};
            rig.engine.publish(update);
        }
        reach(rig, c.moment);
        QApplication::processEvents();
        auto* finder = rig.find("viewfinder");
        ASSERT_NE(finder, nullptr);
        EXPECT_EQ(finder->height(), restingPx);
        if (c.heightPx) {
            EXPECT_EQ(restingPx, *c.heightPx);
        }
        // The LIVE marker says whether a camera is there, on both pages.
        EXPECT_EQ(rig.shown("live-marker"), !c.missing);
    }
}

TEST(OnboardingViewTest, NudgeOptionCardsStandEquallyTall) {
    ViewRig rig(Step::nudgesOptIn, false);
    auto* number = rig.find<OptionCard>("option-number");
    auto* nudges = rig.find<OptionCard>("option-nudges");
    ASSERT_NE(number, nullptr);
    ASSERT_NE(nudges, nullptr);
    EXPECT_EQ(number->height(), nudges->height());
    EXPECT_GE(number->height(), 166);
    EXPECT_EQ(number->width(), nudges->width());
}

// The try-it page holds more than its area: its camera box is as tall as the fullest state of the page leaves it,
// the failure line counted. In every state the rows stand 14 apart and the last one at least the area's 16 above
// the footer; after a failed capture, the fullest state, exactly 16.
TEST(OnboardingViewTest, TryItPageKeepsItsBottomInsetAndFourteenBetweenRows) {
    for (const Capture moment : {Capture::atRest, Capture::running, Capture::failed, Capture::retried}) {
        SCOPED_TRACE(std::string(nameOf(moment)));
        ViewRig rig(Step::tryIt);
        reach(rig, moment);
        const QWidget& view = *rig.view;
        auto* heading = labelShowing(view, Copy::ob6Title);
        auto* body = labelShowing(view, Copy::ob6Body);
        auto* footnote = labelShowing(view, Copy::ob6Footnote);
        auto* finder = rig.find("viewfinder");
        auto* capture = rig.find("slouch-capture");
        auto* countdown = rig.find("slouch-countdown");
        auto* failure = rig.find<StyledLabel>("slouch-failure");
        ASSERT_TRUE(heading && body && footnote && finder && capture && countdown && failure);
        const bool failed = moment == Capture::failed;
        ASSERT_EQ(rig.shown("slouch-failure"), failed);
        ASSERT_EQ(rig.shown("slouch-countdown"), moment == Capture::running || moment == Capture::retried);

        // The capture row shows as its pill buttons, drawn centred in the buttons' height, or as the countdown's row.
        const QRectF button = rectIn(*capture, view);
        const double pillInsetPx = (button.height() - OstPillButton::heightPx) / 2;
        const QRectF captureRow = rig.shown("slouch-countdown") ? rectIn(*countdown->parentWidget(), view)
                                                                 : button.adjusted(0, pillInsetPx, 0, -pillInsetPx);
        std::vector<QRectF> rows{textBlock(*heading, view), textBlock(*body, view), rectIn(*finder, view), captureRow};
        if (failed) rows.push_back(textBlock(*failure, view));
        rows.push_back(textBlock(*footnote, view));
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_NEAR(rows[i].top() - rows[i - 1].bottom(), 14, 0.5) << "above row " << i;
        // Only the space under the last row changes: it never takes from the area's bottom inset.
        const double underLastRowPx = rectIn(*rig.view->footer(), view).top() - rows.back().bottom();
        EXPECT_GE(underLastRowPx, 16 - 0.5);
        if (failed) {
            EXPECT_NEAR(underLastRowPx, 16, 0.5);
        }
        // The box took what the rows left, no less than three quarters of its full height.
        EXPECT_LE(finder->height(), 210);
        EXPECT_GE(finder->height(), 210 * 3 / 4);
    }
}

// The "DEFAULT" badge straddles the first card's top border without taking room: the cards stand the page's 16
// below the heading, and the badge shows whole, over the border and above it.
TEST(OnboardingViewTest, NudgeCardsStandSixteenBelowTheHeadingUnderTheirStraddlingBadge) {
    ViewRig rig(Step::nudgesOptIn, false);
    const QWidget& view = *rig.view;
    auto* heading = labelShowing(view, Copy::ob7Title);
    auto* number = rig.find("option-number");
    auto* nudges = rig.find("option-nudges");
    auto* badge = rig.find("option-default-badge");
    ASSERT_TRUE(heading && number && nudges && badge);
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("option-default-badge")).size(), 1);

    const QRectF card = rectIn(*number, view);
    EXPECT_NEAR(card.top() - textBlock(*heading, view).bottom(), 16, 0.5);
    EXPECT_EQ(rectIn(*nudges, view).top(), card.top());
    const QRectF mark = rectIn(*badge, view);
    EXPECT_NEAR(mark.top(), card.top() - 10, 0.5);
    EXPECT_GT(mark.bottom(), card.top());
    EXPECT_NEAR(mark.center().x(), card.center().x(), 0.5);

    // In the picture, 3 px above the card: the badge's dark capsule (left of its text), the page beside it.
    const QImage image = test::grabWidget(*rig.view);
    const int y = qRound(card.top()) - 3;
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, qRound(mark.left() + mark.height() / 2 - 3), y),
                                 OstColor::stone950));
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, qRound(mark.left()) - 4, y), OstColor::sand25));
}


// A symbol the text's face lacks leaves its lines where a stand-in glyph of that face would: the done page's heading
// holds "≈" and the try-it page's footnote "→". Drawn as the page lays them out, with the symbol and with the
// stand-in, each text is as high, every line's ink spans the same rows, and the lines without the symbol are the
// same pixels.
TEST(OnboardingViewTest, LinesWithASymbolStandWhereTheirStandInsWould) {
    const struct {
        Step step;
        std::string_view text;
        QString symbol, standIn;
    } cases[] = {{Step::done, Copy::ob8Headline, QStringLiteral("≈"), QStringLiteral("=")},
                 {Step::tryIt, Copy::ob6Footnote, QStringLiteral("→"), QStringLiteral(">")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        ViewRig rig(c.step, false);
        const StyledLabel* shown = labelShowing(*rig.view, c.text);
        ASSERT_NE(shown, nullptr);
        const int widthPx = shown->width();
        StyledLabel withSymbol(shown->text(), shown->style());
        StyledLabel withStandIn(QString(shown->text()).replace(c.symbol, c.standIn), shown->style());
        const int lines = withStandIn.lineCount(widthPx);
        ASSERT_GE(lines, 2);
        ASSERT_EQ(withSymbol.lineCount(widthPx), lines);
        const int heightPx = withStandIn.heightForWidth(widthPx);
        EXPECT_EQ(shown->height(), heightPx);

        QImage shots[2];
        int index = 0;
        for (StyledLabel* label : {&withSymbol, &withStandIn}) {
            label->resize(widthPx, heightPx);
            shots[index++] = test::grabWidget(*label);
        }
        const QColor background = test::pixelAt(shots[1], widthPx - 1, heightPx - 1);
        const int pitchPx = heightPx / lines;
        for (int i = 0; i < lines; ++i) {
            SCOPED_TRACE(withStandIn.drawnLine(i).toStdString());
            const QRect line(0, i * pitchPx, widthPx, pitchPx);
            const QRect ink = test::inkBounds(shots[0], line, background);
            const QRect standInInk = test::inkBounds(shots[1], line, background);
            ASSERT_FALSE(standInInk.isEmpty());
            EXPECT_EQ(ink.top(), standInInk.top());
            EXPECT_EQ(ink.bottom(), standInInk.bottom());
            if (!withSymbol.drawnLine(i).contains(c.symbol)) {
                EXPECT_EQ(shots[0].copy(line), shots[1].copy(line));
            }
        }
    }
}

// The badge is part of its card: a real click on it, on its upper half above the card's top edge or on its lower
// half over the card, selects the card. The other card is chosen first, so the click shows.
TEST(OnboardingViewTest, AClickAnywhereOnTheDefaultBadgeSelectsItsCard) {
    const struct {
        const char* where;
        int belowBadgeTopPx;
        bool overCard;
    } cases[] = {{"upper half", 4, false}, {"lower half", OptionCard::badgeRisePx + 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ViewRig rig(Step::nudgesOptIn, false);
        rig.click("option-nudges");
        ASSERT_TRUE(rig.model->nudgesOn());
        auto* number = rig.find<OptionCard>("option-number");
        auto* nudges = rig.find<OptionCard>("option-nudges");
        auto* badge = rig.find("option-default-badge");
        ASSERT_TRUE(number && nudges && badge);
        ASSERT_FALSE(number->selected());

        const QRectF mark = rectIn(*badge, *rig.view);
        const QPoint point(qRound(mark.center().x()), qRound(mark.top()) + c.belowBadgeTopPx);
        ASSERT_EQ(rectIn(*number, *rig.view).contains(point), c.overCard);
        ASSERT_EQ(point.y() < mark.center().y(), !c.overCard) << "the half of the badge";
        QWidget* target = rig.view->childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(rig.view.get(), point));
        QApplication::processEvents();
        EXPECT_FALSE(rig.model->nudgesOn());
        EXPECT_TRUE(number->selected());
        EXPECT_FALSE(nudges->selected());
    }
}

// A default card brings its badge wherever it is placed, with nothing more asked of its caller: on the card's
// parent, straddling the card's top edge, drawn whole, and following the card when it moves. Another card has none.
TEST(OnboardingViewTest, ADefaultCardShowsItsBadgeWhereverItIsPlaced) {
    QWidget host;
    host.resize(560, 260);
    auto* layout = new QHBoxLayout(&host);
    layout->setContentsMargins(20, 30, 20, 20);
    auto* other = new OptionCard({.icon = "bell", .title = Copy::ob7Opt2Title, .body = Copy::ob7Opt2Body});
    layout->addWidget(other, 0, Qt::AlignTop);
    auto* card = new OptionCard(
        {.icon = "asterisk", .title = Copy::ob7Opt1Title, .body = Copy::ob7Opt1Body, .isDefault = true});
    layout->addWidget(card, 0, Qt::AlignTop);
    host.show();
    QApplication::processEvents();

    const QList<QWidget*> badges = host.findChildren<QWidget*>(QStringLiteral("option-default-badge"));
    ASSERT_EQ(badges.size(), 1);
    QWidget* badge = badges.front();
    for (const int topInsetPx : {30, 50}) {
        SCOPED_TRACE(topInsetPx);
        layout->setContentsMargins(20, topInsetPx, 20, 20);
        layout->activate();
        QApplication::processEvents();
        ASSERT_EQ(card->y(), topInsetPx);
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->y(), card->y() - OptionCard::badgeRisePx);
        EXPECT_GT(badge->geometry().bottom(), card->y());
        EXPECT_NEAR(badge->geometry().center().x(), card->geometry().center().x(), 1);
        // 3 px above the card: the badge's dark capsule (left of its text), the host's background beside it.
        const QImage image = test::grabWidget(host);
        const int y = card->y() - 3;
        EXPECT_TRUE(test::colourNear(test::pixelAt(image, badge->x() + badge->height() / 2 - 3, y), OstColor::stone950));
        EXPECT_FALSE(test::colourNear(test::pixelAt(image, badge->x() - 4, y), OstColor::stone950));
    }
}

TEST(OnboardingViewTest, StartWatchingRunsTheFinishHandler) {
    ViewRig rig(Step::done, false);
    int finished = 0;
    rig.model->setCallbacks({.onFinished = [&] { ++finished; }});
    rig.click("done-start");
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace ostrel
