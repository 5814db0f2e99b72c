/*
 * Tests PopoverRootView, the popover's widget tree built from PopoverRootView::Inputs. The inputs
 * are an EngineUpdate, a starting route, action callbacks, an optional context hint, and injected
 * timers, clock, calendar and peek preview controller. Tests drive it with apply for new updates,
 * setHint, clicks on named children and synthetic enter, leave and mouse events. They then read
 * the route, the page's named widgets and grabbed pixels. The route moves between main, peek and
 * the fake-door page: opening peek asks the controller for a preview layer, and leaving peek or
 * destroying the root ends that subscription. Manual timers advance time so the peek's idle close
 * is checked without waiting.
 */
#include "Popover/PopoverRootView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

#include "Copy/Copy.hpp"
#include "DesignSystem/FillCircle.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "Popover/CameraPeekView.hpp"
#include "Popover/FakeDoorView.hpp"
#include "Popover/PeekPreviewController.hpp"
#include "Popover/PopoverFooter.hpp"
#include "Popover/PopoverHeader.hpp"
#include "Popover/PreviewHost.hpp"
#include "PopoverUpdates.hpp"
#include "PreviewFrames.hpp"
#include "TextInk.hpp"

namespace ostrel {
namespace {

// A root over manual time, a preview feed and counters of every action.
struct Popover {
    // The clock is set to popoverT0 before the root is built, so time-based lines and the peek
    // timer start from the same instant. Each callback only bumps its counter, so a test can check
    // that one click calls one action once. Sizing to sizeHint and showing before settle gives the
    // layout real geometry for position and pixel checks.
    explicit Popover(EngineUpdate update, PopoverRoute route = PopoverRoute::main,
                     std::optional<ContextMismatch> hint = std::nullopt) {
        clock.set(test::popoverT0());
        root =
            std::make_unique<PopoverRootView>(PopoverRootView::Inputs{.update = std::move(update),
                                                                      .peekPreview = &controller,
                                                                      .initialRoute = route,
                                                                      .onResume = [this] { ++resumes; },
                                                                      .onPauseTomorrow = [this] { ++pausesTomorrow; },
                                                                      .onDashboard = [this] { ++dashboards; },
                                                                      .onSettings = [this] { ++settings; },
                                                                      .onNotifyMe = [this] { ++notifies; },
                                                                      .onRecalibrate = [this] { ++recalibrations; },
                                                                      .onCameraSettings = [this] { ++cameraSettings; },
                                                                      .hint = hint,
                                                                      .timers = &timers,
                                                                      .clock = &clock,
                                                                      .calendar = &calendar});
        root->resize(root->sizeHint());
        root->show();
        settle();
    }

    // Pending deferred deletes are delivered first, so widgets scheduled for deletion are gone
    // before a test searches for them. Then the remaining queued events run.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Searches below root->page() rather than the whole root.
    template <typename T = QWidget>
    T* named(const char* name) const {
        return test::findNamed<T>(*root->page(), QString::fromLatin1(name));
    }
    // The button must exist before the click, and the settle lets any route change take effect
    // before the caller checks.
    void click(const char* name) {
        auto* button = named<QAbstractButton>(name);
        ASSERT_TRUE(button);
        button->click();
        settle();
    }

    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    FixedOffsetCalendar calendar{0};
    PreviewFeed feed{timers};
    // Read at each preview request, so a test can refuse the camera after building the popover.
    bool cameraUsable = true;
    PeekPreviewController controller{&feed, [this] { return cameraUsable; }};
    int resumes = 0, pausesTomorrow = 0, dashboards = 0, settings = 0, notifies = 0, recalibrations = 0,
        cameraSettings = 0;
    // Declared last, so it is destroyed first (members go in reverse order) while the controller,
    // feed and timers it uses still exist.
    std::unique_ptr<PopoverRootView> root;
};

bool visible(const QWidget* widget) {
    return widget && !widget->isHidden();
}

TEST(PopoverRootViewTest, MainPageShowsTheFaceForTheRunStateWithTheFooterOnlyUnderTheMainFace) {
    struct Case {
        std::string name;
        EngineUpdate update;
        const char* face;
        bool footer;
    };
    EngineUpdate lowPowerHeld = test::popoverUpdate(RunState{RunState::LowPower{}});
    lowPowerHeld.heldFrame = test::knownFrame(23, 15.2, Zone::watch);
    const Case cases[] = {
        {"watch", test::watchUpdate(), "mainFace", true},
        {"monitoring without frame", test::popoverUpdate(), "mainFace", true},
        {"low power with held frame", lowPowerHeld, "mainFace", true},
        {"low power without frame", test::popoverUpdate(RunState{RunState::LowPower{}}), "stateFace", false},
        {"paused", test::pausedUpdate(), "pausedFace", false},
        {"locked", test::popoverUpdate(RunState{RunState::ScreenLocked{}}), "stateFace", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Popover popover(c.update);
        EXPECT_EQ(popover.root->route(), PopoverRoute::main);
        EXPECT_TRUE(popover.named("header"));
        EXPECT_TRUE(popover.root->page()->findChild<QWidget*>(QString::fromLatin1(c.face)));
        EXPECT_EQ(popover.root->page()->findChild<PopoverFooter*>() != nullptr, c.footer);
        EXPECT_EQ(popover.root->width(), 340);
    }
}

TEST(PopoverRootViewTest, ANewUpdateRefreshesTheOpenFaceInPlaceAndOnlyANewFaceSwapsWidgets) {
    Popover popover(test::watchUpdate());
    QWidget* face = popover.named("mainFace");
    QWidget* teaser = popover.named("resetTeaser");
    auto* figure = popover.named<ValueUnitLabel>("heroFigure");
    EXPECT_TRUE(visible(teaser));

    popover.root->apply(test::heavyUpdate());
    Popover::settle();
    // The same face and figure widgets survive the update, so the open face is refreshed rather
    // than rebuilt.
    EXPECT_EQ(popover.named("mainFace"), face);
    EXPECT_EQ(popover.named<ValueUnitLabel>("heroFigure"), figure);
    EXPECT_EQ(figure->value(), QStringLiteral("25"));
    EXPECT_FALSE(visible(teaser));
    EXPECT_EQ(popover.named<FillCircle>("budgetGauge")->inputs().center, QStringLiteral("135%"));
    EXPECT_EQ(popover.named<BadgeView>("badge")->look().text, "LIVE");

    popover.root->apply(test::unknownUpdate());
    Popover::settle();
    EXPECT_EQ(popover.named("mainFace"), face);
    EXPECT_TRUE(visible(popover.named("unknownCard")));
    EXPECT_FALSE(visible(popover.named("heroCard")));
    EXPECT_EQ(popover.named<BadgeView>("badge")->look().text, "UNCLEAR");

    popover.root->apply(test::pausedUpdate());
    Popover::settle();
    // A different face replaces the main one. After settle the old face is gone and no footer
    // remains.
    EXPECT_FALSE(popover.root->page()->findChild<QWidget*>(QStringLiteral("mainFace")));
    EXPECT_TRUE(popover.named("pausedFace"));
    EXPECT_FALSE(popover.root->page()->findChild<PopoverFooter*>());
}

TEST(PopoverRootViewTest, AutoPillRestsOnTheTopOfTheDigitsInsideTheTrailingEdge) {
    EngineUpdate update = test::watchUpdate();
    update.baselineSource = BaselineSource::auto_;
    Popover popover(update);
    QWidget* card = popover.named("heroCard");
    QWidget* pill = popover.named("autoBadge");
    QWidget* figure = popover.named("heroFigure");
    ASSERT_TRUE(visible(pill));
    const QImage shot = test::grabWidget(*card);
    // The digits' highest row of ink: the only pixels in the zone's colour (the pill is green on pale green).
    const QRect figureRect(figure->mapTo(card, QPoint(0, 0)), figure->size());
    // Rows are scanned top down, and the scan stops at the first row holding a pixel within 40 of
    // loadMid.
    int inkTopY = -1;
    for (int y = figureRect.top(); y <= figureRect.bottom() && inkTopY < 0; ++y) {
        for (int x = figureRect.left(); x <= figureRect.right(); ++x) {
            if (test::colourNear(test::pixelAt(shot, x, y), OstColor::loadMid, 40)) {
                inkTopY = y;
                break;
            }
        }
    }
    ASSERT_GE(inkTopY, 0) << "no digits found";
    const QRect pillRect = pill->geometry();
    // Together these place the pill's bottom edge no lower than the ink's top row and at most 2 px
    // above it.
    EXPECT_LE(pillRect.top() + pillRect.height(), inkTopY) << "the pill never covers the digits";
    EXPECT_GE(pillRect.top() + pillRect.height(), inkTopY - 2) << "the pill sits on the digits' top line";
    EXPECT_GE(pillRect.top(), 8);
    // The pill ends exactly 8 px inside the card's trailing edge.
    EXPECT_EQ(card->width() - (pillRect.left() + pillRect.width()), 8);
}

TEST(PopoverRootViewTest, BadgeAndUnknownLinkOpenThePeekAndBackReturnsToTheMainPage) {
    for (const char* opener : {"badge", "peekLink"}) {
        SCOPED_TRACE(opener);
        Popover popover(test::unknownUpdate());
        popover.click(opener);
        // Opening peek subscribes one layer to the feed. Going back must stop it and clear the
        // controller's session.
        ASSERT_EQ(popover.root->route(), PopoverRoute::peek);
        ASSERT_TRUE(popover.root->peekPage());
        EXPECT_EQ(popover.feed.subscriberCount(), 1);
        popover.click("backButton");
        EXPECT_EQ(popover.root->route(), PopoverRoute::main);
        EXPECT_EQ(popover.feed.subscriberCount(), 0);
        EXPECT_FALSE(popover.controller.session());
    }
}

// The link's arrow comes from a symbol face with a far taller box. The card is its padding, its spacing and its three
// texts, and the link stands as the same link with ">" of its own face would: as high, the card as tall, and the
// words before the arrow drawn on the same pixels.
TEST(PopoverRootViewTest, UnknownCardIsTheSumOfItsPartsWithTheLinkOneLineOfItsFace) {
    Popover popover(test::unknownUpdate());
    QWidget* card = popover.named("unknownCard");
    QWidget* link = popover.named("peekLink");
    ASSERT_TRUE(card && link);
    auto* linkText = link->findChild<StyledLabel*>();
    ASSERT_TRUE(linkText);
    int textsPx = 0;
    for (const std::string_view text : {Copy::unknownTitle, Copy::unknownBody, Copy::unknownPeekCTA}) {
        SCOPED_TRACE(std::string(text));
        const StyledLabel* label = nullptr;
        for (const StyledLabel* candidate : card->findChildren<StyledLabel*>())
            if (candidate->text() == qstr(text)) label = candidate;
        ASSERT_NE(label, nullptr);
        textsPx += label->height();
    }
    // Three texts leave two 8 px gaps, with 16 px of padding above and below. Any extra space in
    // the card would break this sum.
    EXPECT_EQ(card->height(), 16 + textsPx + 2 * 8 + 16);

    // Resizes to the new size hint and settles, so the layout follows changed text before the
    // card, the link and its pixels are read.
    const auto drawn = [&] {
        popover.root->resize(popover.root->sizeHint());
        Popover::settle();
        return std::tuple{card->height(), link->geometry(), test::grabWidget(*link)};
    };
    const auto [cardWithArrowPx, linkWithArrow, arrowShot] = drawn();
    // Swaps the arrow for ">" in the link's text to give the drawing to compare against.
    linkText->setText(test::withStandIns(qstr(Copy::unknownPeekCTA), QStringLiteral("→"), QStringLiteral(">")));
    const auto [cardWithStandInPx, linkWithStandIn, standInShot] = drawn();
    EXPECT_EQ(cardWithArrowPx, cardWithStandInPx);
    EXPECT_EQ(linkWithArrow.height(), linkWithStandIn.height());
    EXPECT_EQ(linkWithArrow.top(), linkWithStandIn.top());
    QRect words(linkText->mapTo(link, QPoint(0, 0)), linkText->size());
    // Only the span of the words before the arrow is compared, since the arrow's glyph differs
    // between the two drawings.
    words.setWidth(static_cast<int>(QFontMetricsF(linkText->font()).horizontalAdvance(QStringLiteral("See what it sees"))));
    // The words area must hold ink that differs from its bottom-left pixel, so the equal copies
    // below cannot be two blank areas.
    EXPECT_FALSE(test::inkBounds(arrowShot, words, test::pixelAt(arrowShot, words.left(), words.bottom())).isEmpty());
    EXPECT_EQ(arrowShot.copy(words), standInShot.copy(words)) << "the words stand where they would";
}

TEST(PopoverRootViewTest, TeaserOptInFiresOnceAndNotNowReturns) {
    Popover popover(test::watchUpdate());
    popover.click("resetTeaser");
    ASSERT_EQ(popover.root->route(), PopoverRoute::fakeDoor);
    auto* notify = popover.named<QAbstractButton>("notifyButton");
    EXPECT_EQ(notify->text(), QStringLiteral("Tell me when it opens"));
    notify->click();
    // The second click does not call onNotifyMe again.
    notify->click();
    EXPECT_EQ(popover.notifies, 1);
    EXPECT_EQ(notify->text(), QStringLiteral("You're in line ✓"));
    EXPECT_TRUE(popover.root->notifyOptedIn());
    popover.click("notNowButton");
    EXPECT_EQ(popover.root->route(), PopoverRoute::main);

    // The flag lives as long as the root: back on the teaser it still reads opted in.
    popover.click("resetTeaser");
    EXPECT_EQ(popover.named<QAbstractButton>("notifyButton")->text(), QStringLiteral("You're in line ✓"));
}

TEST(PopoverRootViewTest, AFixtureRootOpensOnItsRouteWithoutAPicture) {
    // A fixture root opens on peek with no session, so its preview host has no picture to show.
    std::unique_ptr<QWidget> peek(PopoverRootView::fixturePeek(nullptr, test::watchUpdate()));
    peek->show();
    auto* root = static_cast<PopoverRootView*>(peek.get());
    ASSERT_TRUE(root->peekPage());
    EXPECT_FALSE(root->peekPage()->session());
    EXPECT_FALSE(test::findNamed<PreviewHost>(*root, QStringLiteral("preview"))->showsPicture());

    std::unique_ptr<QWidget> door(PopoverRootView::fixture(nullptr, test::watchUpdate(), PopoverRoute::fakeDoor));
    EXPECT_TRUE(static_cast<PopoverRootView*>(door.get())->fakeDoorPage());
}

TEST(PopoverRootViewTest, PeekClosesItself120SecondsAfterTheLastTouch) {
    Popover popover(test::watchUpdate(), PopoverRoute::peek);
    // 119.9 s leaves the peek open. 0.2 s more passes 120 s and closes it, dropping the
    // subscription and leaving no timer running.
    popover.timers.advance(119.9);
    EXPECT_EQ(popover.root->route(), PopoverRoute::peek);
    popover.timers.advance(0.2);
    Popover::settle();
    EXPECT_EQ(popover.root->route(), PopoverRoute::main);
    EXPECT_EQ(popover.feed.subscriberCount(), 0);
    EXPECT_EQ(popover.timers.activeTimers(), 0u);

    // Enter at 100 s, leave at 150 s, a click at 250 s: it closes 120 s after the click.
    Popover touched(test::watchUpdate(), PopoverRoute::peek);
    CameraPeekView* peek = touched.root->peekPage();
    touched.timers.advance(100);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(peek, &enter);
    touched.timers.advance(50);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(peek, &leave);
    touched.timers.advance(100);
    QWidget* footnoteArea = test::findNamed(*peek, QStringLiteral("previewBox"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(footnoteArea, &press);
    // Had the press not restarted the idle timer, the leave at 150 s would close the peek at 270
    // s, inside this step. Instead it is still open at 369 s and closed by 371 s, 120 s after the
    // press at 250 s.
    touched.timers.advance(119);
    EXPECT_EQ(touched.root->route(), PopoverRoute::peek);
    touched.timers.advance(2);
    Popover::settle();
    EXPECT_EQ(touched.root->route(), PopoverRoute::main);
}

TEST(PopoverRootViewTest, PeekShowsTheOffCardWhilePausedOrUnavailableAndSwitchesInPlace) {
    Popover popover(test::pausedUpdate(), PopoverRoute::peek);
    CameraPeekView* peek = popover.root->peekPage();
    EXPECT_TRUE(peek->showsOffBody());
    EXPECT_TRUE(visible(popover.named("offMark")));
    // Resuming calls onResume once and stays on the peek page. The off card goes away only when an
    // update says so.
    popover.click("resumePeekButton");
    EXPECT_EQ(popover.resumes, 1);
    EXPECT_EQ(popover.root->route(), PopoverRoute::peek);

    popover.root->apply(test::watchUpdate());
    // The same page object takes the new state in place.
    EXPECT_EQ(popover.root->peekPage(), peek);
    EXPECT_FALSE(peek->showsOffBody());
    EXPECT_TRUE(visible(popover.named("onDeviceMark")));
    EXPECT_EQ(popover.named<ValueUnitLabel>("peekFigure")->value(), QStringLiteral("15"));

    popover.root->apply(test::popoverUpdate(RunState{RunState::Away{test::popoverT0()}}, test::unknownFrame()));
    EXPECT_FALSE(peek->showsOffBody());
    // Away with an unknown frame is not off, but there is no known frame to read, so the readout
    // is hidden.
    EXPECT_FALSE(visible(popover.named("readout")));
    popover.root->apply(
        test::popoverUpdate(RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}}));
    EXPECT_TRUE(peek->showsOffBody());
}

TEST(PopoverRootViewTest, PeekShowsTheTapsFramesOncePerVisitAndTheVisitsEndLeavesNoSubscription) {
    Popover popover(test::watchUpdate(), PopoverRoute::peek);
    EXPECT_EQ(popover.feed.subscriberCount(), 1);
    // Updates never ask for another picture.
    for (int i = 0; i < 5; ++i) popover.root->apply(test::heavyUpdate());
    EXPECT_EQ(popover.feed.subscriberCount(), 1);

    deliverFromCaptureThread(popover.feed.tap(), bandedFrame());
    auto* host = popover.named<PreviewHost>("preview");
    ASSERT_TRUE(host->showsPicture());
    const QImage shot = test::grabWidget(*host);
    EXPECT_TRUE(test::colourNear(test::pixelAt(shot, shot.width() / 2, shot.height() / 2), QColor(0, 220, 0), 12));
    // Frames stop: the placeholder comes back once the picture goes stale.
    popover.timers.advance(PreviewFeed::staleAfterS + 0.1);
    EXPECT_FALSE(host->showsPicture());

    // Closing the popover ends the visit.
    popover.root.reset();
    EXPECT_EQ(popover.feed.subscriberCount(), 0);
    EXPECT_FALSE(popover.controller.session());

    // Without camera access the page shows the placeholder.
    Popover refused(test::watchUpdate(), PopoverRoute::main);
    // The camera is refused before peek opens, so no layer is made, no session is stored and
    // nothing subscribes.
    refused.cameraUsable = false;
    refused.click("badge");
    EXPECT_FALSE(refused.root->peekPage()->session());
    EXPECT_EQ(refused.feed.subscriberCount(), 0);
}

// The darkest and the lightest channel-maximum inside `area`: ink and shadow darken white, nothing lightens it.
std::pair<int, int> darkestAndLightest(const QImage& image, const QRect& area) {
    // Starting from the extremes, an empty area returns {255, 0}.
    int darkest = 255, lightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = test::pixelAt(image, x, y);
            // Taking the brightest channel keeps a saturated colour such as the yellow figure from
            // counting as darker than white.
            const int value = std::max({c.red(), c.green(), c.blue()});
            darkest = std::min(darkest, value);
            lightest = std::max(lightest, value);
        }
    }
    return {darkest, lightest};
}

TEST(PopoverRootViewTest, PeekReadingKeepsItsDarkShadowOverAWhiteFrame) {
    Popover popover(test::watchUpdate(), PopoverRoute::peek);
    ModelInputFrame white = bandedFrame();
    // Every channel set to 255 turns the banded frame fully white.
    std::fill(white.rgb.rgb.begin(), white.rgb.rgb.end(), std::uint8_t{255});
    deliverFromCaptureThread(popover.feed.tap(), white);
    auto* box = popover.named("previewBox");
    ASSERT_TRUE(popover.named<PreviewHost>("preview")->showsPicture());
    const QImage shot = test::grabWidget(*box);
    test::writeScreen(shot, "peek-white-frame");
    constexpr double shadowOpacity = 0.55;
    constexpr int shadowReachPx = 3 * 3;  // three times the radius: past it the blur has faded out
    // The yellow number and the light comparison and tilt lines sit on the frame's white; only the black shadow
    // at 0.55 makes them read: around each, white is darkened clearly, never below 45 % (the shadow's opacity), and
    // a radius-and-more away the frame is untouched.
    for (const char* name : {"peekFigure", "peekObject", "peekTilt"}) {
        SCOPED_TRACE(name);
        QWidget* text = popover.named(name);
        const QRect rect(text->mapTo(box, QPoint(0, 0)), text->size());
        // The rect is widened by 2 px on each side to take in the shadow just around the text.
        const auto [darkest, lightest] = darkestAndLightest(shot, rect.adjusted(-2, -2, 2, 2));
        EXPECT_EQ(lightest, 255) << "white shows between the letters";
        // At opacity 0.55 the darkest pixel must be at most about 208 (a third of the shadow's
        // full darkening) and at least about 109 (full opacity less 6 for rounding).
        EXPECT_LE(darkest, 255 * (1 - shadowOpacity / 3)) << "the shadow darkens the white around the text";
        EXPECT_GE(darkest, 255 * (1 - shadowOpacity) - 6) << "the shadow is no darker than its opacity";
        // Shifting left by the shadow's reach plus 1 px puts this 2 px strip past the blur, where
        // the white must stay at 250 or more.
        const QRect beyond = rect.adjusted(-shadowReachPx - 1, 0, -shadowReachPx - 1, 0);
        const QRect strip(beyond.left(), rect.top(), 2, rect.height());
        EXPECT_GE(darkestAndLightest(shot, strip).first, 250) << "the frame is untouched beyond the shadow";
    }
}

// The camera hint is wider than the page and wraps; its dash closes a line and never opens one, and the lines
// are the hint's own characters.
TEST(PopoverRootViewTest, TheWrappedCameraHintOpensNoLineWithItsDash) {
    Popover popover(test::watchUpdate(), PopoverRoute::main, ContextMismatch::cameraChanged);
    auto* hint = popover.named<StyledLabel>("hintText");
    ASSERT_TRUE(hint);
    // Grabbing lays out and paints the root, so the label's width, and with it the wrapping, is
    // final.
    test::grabWidget(*popover.root);
    const int lines = hint->lineCount(hint->width());
    ASSERT_GE(lines, 2);
    QString drawn;
    for (int i = 0; i < lines; ++i) {
        const QString line = hint->drawnLine(i);
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.startsWith(QChar(0x2014)));
        drawn += line;
    }
    // The joined lines equal the text exactly, so wrapping neither drops nor adds any character.
    EXPECT_EQ(drawn.toStdString(), hint->text().toStdString());
    EXPECT_TRUE(hint->drawnLine(0).trimmed().endsWith(QChar(0x2014))) << "the dash closes the first line";
}

TEST(PopoverRootViewTest, FooterHintCapsuleAndIconButtonsCallTheirActions) {
    Popover popover(test::watchUpdate());
    // Without a hint, the hint row is hidden and the capsule uses the soft button fill.
    EXPECT_FALSE(visible(popover.named("hintRow")));
    auto* capsule = popover.named<PlainButton>("recalibrateCapsule");
    EXPECT_EQ(capsule->surface()->fill, OstColor::btnSoftBg);
    EXPECT_EQ(capsule->accessibleName(), QStringLiteral("Recalibrate"));
    EXPECT_EQ(popover.named("dashboardButton")->accessibleName(), QStringLiteral("Dashboard"));
    EXPECT_EQ(popover.named("settingsButton")->accessibleName(), QStringLiteral("Settings"));

    // setHint changes the footer in place: the row appears and the capsule takes the brand fill
    // and border.
    popover.root->setHint(ContextMismatch::displayChanged);
    EXPECT_TRUE(visible(popover.named("hintRow")));
    EXPECT_EQ(popover.named<StyledLabel>("hintText")->text(),
              QStringLiteral("Display setup changed — worth a fresh baseline."));
    EXPECT_EQ(capsule->surface()->fill, OstColor::brand50);
    EXPECT_EQ(capsule->surface()->stroke, withOpacity(OstColor::brand500, 0.45));

    popover.click("recalibrateCapsule");
    popover.click("dashboardButton");
    popover.click("settingsButton");
    EXPECT_EQ(popover.recalibrations, 1);
    EXPECT_EQ(popover.dashboards, 1);
    EXPECT_EQ(popover.settings, 1);
    // None of the footer actions changes the route.
    EXPECT_EQ(popover.root->route(), PopoverRoute::main);

    // Drawn: the capsule's fill shows between its label and its end.
    const QImage shot = test::grabWidget(*capsule);
    EXPECT_TRUE(test::colourNear(test::pixelAt(shot, 6, shot.height() / 2), OstColor::brand50, 8));
}

TEST(PopoverRootViewTest, PausedFaceButtonsCallOnceEach) {
    Popover popover(test::pausedUpdate());
    // The title is formatted with the fixture's zero-offset calendar.
    EXPECT_EQ(popover.named<StyledLabel>("pauseTitle")->text(), QStringLiteral("Paused until 11:13 PM"));
    popover.click("resumeButton");
    EXPECT_EQ(popover.resumes, 1);
    EXPECT_EQ(popover.pausesTomorrow, 0);
    popover.click("tomorrowButton");
    EXPECT_EQ(popover.pausesTomorrow, 1);
    EXPECT_EQ(popover.resumes, 1);
    auto* resume = popover.named("resumeButton");
    auto* tomorrow = popover.named("tomorrowButton");
    EXPECT_EQ(resume->height(), 36);
    EXPECT_EQ(tomorrow->height(), 36);
    // With the 8 px gap between them, the two buttons span at least the 340 px width less 32,
    // allowing 1 px of rounding.
    EXPECT_GE(resume->width() + tomorrow->width() + 8, 340 - 32 - 1);
}

TEST(PopoverRootViewTest, StateCardsShowTheirLinesAndTheSetUpButtonRecalibrates) {
    Popover setUp(test::popoverUpdate(RunState{RunState::Uncalibrated{}}));
    setUp.click("setUpButton");
    EXPECT_EQ(setUp.recalibrations, 1);

    Popover collecting(test::collectingUpdate());
    // The progress row's fraction comes from the collecting update, and no set-up button is shown
    // while collecting.
    EXPECT_DOUBLE_EQ(collecting.named<ProgressLine>("progress")->fraction(), 12.0 / 30.0);
    EXPECT_FALSE(collecting.root->page()->findChild<QWidget*>(QStringLiteral("setUpButton")));

    EngineUpdate away = test::popoverUpdate(RunState{RunState::Away{test::popoverT0()}});
    // Zero fatigue gives no easing line, so the status line starts hidden. A later update shows it
    // on the same face.
    away.fatigue.fatigue = 0;
    Popover awayPopover(away);
    QWidget* face = awayPopover.named("stateFace");
    EXPECT_FALSE(visible(awayPopover.named("statusLine")));
    away.fatigue.fatigue = 41.5;
    awayPopover.root->apply(away);
    EXPECT_EQ(awayPopover.named("stateFace"), face);
    EXPECT_TRUE(visible(awayPopover.named("statusLine")));
    EXPECT_EQ(awayPopover.named<StyledLabel>("statusText")->text(), QStringLiteral("Fatigue 46 → 42 and easing"));
}

TEST(PopoverRootViewTest, CallToActionLinesOpenTheGuideOrTheCameraSettings) {
    struct Case {
        const char* name;
        EngineUpdate update;
        const char* text;
        int recalibrations;
        int cameraSettings;
    };
    const Case cases[] = {
        {"collecting", test::collectingUpdate(), "Calibrate now for accuracy · 10 s", 1, 0},
        {"camera busy",
         test::popoverUpdate(RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}}),
         "Choose another camera", 0, 1},
        {"lid closed", test::popoverUpdate(RunState{RunState::Clamshell{}}), "Choose external camera", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Popover popover(c.update);
        auto* cta = popover.named<QAbstractButton>("cta");
        ASSERT_TRUE(cta);
        EXPECT_EQ(popover.named<StyledLabel>("ctaText")->text(), QString::fromUtf8(c.text));
        // A click on the middle of the line's text, given to the window as the pointer's would be: the window
        // hands it to the widget under that point, so a label that kept the click would leave the line dead.
        auto* text = popover.named("ctaText");
        QWidget* window = popover.root->window();
        const QPoint point = text->mapTo(window, text->rect().center());
        ASSERT_TRUE(window->windowHandle());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
        Popover::settle();
        EXPECT_EQ(popover.recalibrations, c.recalibrations);
        EXPECT_EQ(popover.cameraSettings, c.cameraSettings);
        // A call to action runs its callback without changing the route.
        EXPECT_EQ(popover.root->route(), PopoverRoute::main);
    }
}

TEST(PopoverRootViewTest, TheHeaderIsOneAccessibleElementThatOpensThePeek) {
    Popover popover(test::watchUpdate());
    auto* header = popover.named<PopoverHeader>("header");
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(header);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Ostrel, Posture, LIVE"));
    // No accessible children, so the header's parts are read as one element.
    EXPECT_EQ(element->childCount(), 0);

    popover.root->apply(test::pausedUpdate());
    // The accessible name follows the badge text after an update.
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Ostrel, Posture, PAUSED"));

    ASSERT_TRUE(element->actionInterface());
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Popover::settle();
    // The press action opens the peek as a click on the badge does.
    EXPECT_EQ(popover.root->route(), PopoverRoute::peek);
}

}  // namespace
}  // namespace ostrel
