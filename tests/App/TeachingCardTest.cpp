#include "Onboarding/TeachingCardWindow.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>

#include "CardWindowShape.hpp"
#include "DesignSystem/FloatingWindow.hpp"
#include "Grab.hpp"
#include "LiveWindows.hpp"
#include "ScopedOverrides.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

TEST(TeachingCardTest, Placement) {
    struct Case {
        const char* name;
        QSize fitting;
        std::optional<QRect> available, full;
        bool fixture;
        std::optional<QRect> expected;
    };
    const QRect full(0, 0, 1512, 982);
    const QRect available(0, 38, 1512, 944);  // under a 38-px top panel
    const Case cases[] = {
        {"top right of the available area", {380, 250}, available, full, false, QRect(1116, 50, 380, 250)},
        {"fixture", {380, 250}, available, full, true, QRect(200, 140, 380, 250)},
        {"second screen origin",
         {380, 250},
         QRect(1512, 0, 1920, 1080),
         QRect(1512, 0, 1920, 1080),
         true,
         QRect(1712, 140, 380, 250)},
        {"height 49 falls back", {380, 49}, available, full, false, QRect(1116, 50, 380, 320)},
        {"height 50 kept", {300, 50}, available, full, false, QRect(1196, 50, 300, 50)},
        {"no screen", {380, 250}, std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeachingCardPlacement::frame(c.fitting, c.available, c.full, c.fixture), c.expected);
    }
}

TEST(TeachingCardTest, GotItStoresTheKeyAndFreesTheCard) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "settings.ini").string());
    auto owner = std::make_unique<TeachingCardWindow>([path] { return openSettingsFile(path); });
    owner->show(false);
    QPointer<QWidget> card = owner->window();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(card->width(), 380);
    auto* gotIt = card->findChild<QAbstractButton*>(QStringLiteral("teaching-got-it"));
    ASSERT_NE(gotIt, nullptr);
    gotIt->click();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(openSettingsFile(path)->value(SettingsKey::teachingCardShown).toString(), "true");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
}

// One card at a time: a card shown again before anyone answered replaces the one on screen, and an owner that goes
// takes its open card with it. Neither may stay behind as a window nobody holds.
TEST(TeachingCardTest, ShowingAgainReplacesTheOpenCardAndTheOwnerFreesIt) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "settings.ini").string());
    const QString name = QStringLiteral("teaching-card");
    const int before = test::liveTopLevelWindows(name);
    auto owner = std::make_unique<TeachingCardWindow>([path] { return openSettingsFile(path); });
    owner->show(false);
    const QPointer<QWidget> first = owner->window();
    owner->show(false);
    const QPointer<QWidget> second = owner->window();
    EXPECT_EQ(test::liveTopLevelWindows(name), before + 1);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());

    owner.reset();
    EXPECT_EQ(test::liveTopLevelWindows(name), before);
    EXPECT_FALSE(second);
}

TEST(TeachingCardTest, GotItForgetsTheWindow) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "settings.ini").string());
    TeachingCardWindow owner([path] { return openSettingsFile(path); });
    owner.show(true);
    ASSERT_NE(owner.window(), nullptr);
    EXPECT_EQ(owner.window()->pos(), QGuiApplication::screens().first()->geometry().topLeft() + QPoint(200, 140));
    owner.window()->findChild<QAbstractButton*>(QStringLiteral("teaching-got-it"))->click();
    EXPECT_EQ(owner.window(), nullptr);
}

// The window is the card and nothing else. Where no compositor runs, transparent pixels would show black, so the
// window is cut to the card's rounded shape; where one runs, the corners are drawn on transparency.
TEST(TeachingCardTest, TheWindowIsTheCardWithItsCornersCutWithoutACompositor) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "settings.ini").string());
    for (bool composites : {false, true}) {
        SCOPED_TRACE(composites ? "compositor" : "no compositor");
        test::ScopedDesktopComposites desktop(composites);
        TeachingCardWindow owner([path] { return openSettingsFile(path); });
        owner.show(false);
        QWidget* card = owner.window();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isWindow());
        EXPECT_EQ(card->objectName(), QStringLiteral("teaching-card"));
        test::expectCardReachesEveryEdge(*card);
        // "Got it" sits near the bottom-right corner, on the card.
        const QWidget* gotIt = test::findNamed<QWidget>(*card, QStringLiteral("teaching-got-it"));
        ASSERT_NE(gotIt, nullptr);
        test::expectCardShapeFitsTheDesktop(*card, composites, *gotIt);
        card->hide();
    }
}

TEST(TeachingCardScreenTest, TeachingCard) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "settings.ini").string());
    // As a compositing desktop shows it: the corners on transparency.
    test::ScopedDesktopComposites desktop(true);
    TeachingCardWindow owner([path] { return openSettingsFile(path); });
    owner.show(true);
    QApplication::processEvents();
    const QImage image = test::grabWidget(*owner.window());
    // The card's page colour inside, transparency outside its rounded corner.
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 190, 8), QColor("#fff8ea")));
    EXPECT_EQ(test::pixelAt(image, 0, 0).alpha(), 0);
    test::writeScreen(image, "teaching-card");
}

}  // namespace
}  // namespace ostrel
