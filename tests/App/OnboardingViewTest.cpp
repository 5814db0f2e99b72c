#include "Onboarding/OnboardingView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPointer>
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

// The frame check's box is always 270 high; the try-it page's box is as high as the page leaves it at rest, also
// without a camera and while a capture counts (only a failure line takes from it, with the page's rows).
TEST(OnboardingViewTest, CameraBoxesKeepTheirHeightInEveryState) {
    struct Case {
        Step step;
        bool missing;
        bool capturing;
        std::optional<int> heightPx;  // none: the height at rest
    };
    const Case cases[] = {
        {Step::frameCheck, false, false, 270},
        {Step::frameCheck, true, false, 270},
        {Step::tryIt, false, true, std::nullopt},
        {Step::tryIt, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << caseName(c.step) << " missing " << c.missing << " capturing " << c.capturing);
        const ViewRig resting(c.step);
        ASSERT_NE(resting.find("viewfinder"), nullptr);
        const int restingPx = resting.find("viewfinder")->height();
        ViewRig rig(c.step);
        if (c.missing) {
            EngineUpdate update = rig.engine.update();
            update.runState.value = RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}};
            rig.engine.publish(update);
        }
        if (c.capturing) rig.model->startSlouchCapture();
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

// The try-it page holds more than its area: the camera box gives way, so the page keeps the area's 16 at the
// bottom and 14 between every two rows, also when a failed capture adds its line.
TEST(OnboardingViewTest, TryItPageKeepsItsBottomInsetAndFourteenBetweenRows) {
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "after a failed capture" : "before a capture");
        ViewRig rig(Step::tryIt);
        if (failed) {
            rig.click("slouch-capture");
            rig.engine.answerSlouch(CalibrationFailure::tooDark);
            QApplication::processEvents();
        }
        const QWidget& view = *rig.view;
        auto* heading = labelShowing(view, Copy::ob6Title);
        auto* body = labelShowing(view, Copy::ob6Body);
        auto* footnote = labelShowing(view, Copy::ob6Footnote);
        auto* finder = rig.find("viewfinder");
        auto* capture = rig.find("slouch-capture");
        auto* failure = rig.find<StyledLabel>("slouch-failure");
        ASSERT_TRUE(heading && body && footnote && finder && capture && failure);
        ASSERT_EQ(rig.shown("slouch-failure"), failed);

        // The capture row shows as its pill buttons, drawn centred in the buttons' height.
        const QRectF button = rectIn(*capture, view);
        const double pillInsetPx = (button.height() - OstPillButton::heightPx) / 2;
        std::vector<QRectF> rows{textBlock(*heading, view), textBlock(*body, view), rectIn(*finder, view),
                                 button.adjusted(0, pillInsetPx, 0, -pillInsetPx)};
        if (failed) rows.push_back(textBlock(*failure, view));
        rows.push_back(textBlock(*footnote, view));
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_NEAR(rows[i].top() - rows[i - 1].bottom(), 14, 0.5) << "above row " << i;
        EXPECT_NEAR(rectIn(*rig.view->footer(), view).top() - rows.back().bottom(), 16, 0.5);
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

TEST(OnboardingViewTest, StartWatchingRunsTheFinishHandler) {
    ViewRig rig(Step::done, false);
    int finished = 0;
    rig.model->setCallbacks({.onFinished = [&] { ++finished; }});
    rig.click("done-start");
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace ostrel
