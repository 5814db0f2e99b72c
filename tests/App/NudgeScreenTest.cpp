// Review images of the nudge surfaces (written only by scripts/screens), with a few checks of what they show.
#include <gtest/gtest.h>

#include <QPainter>
#include <limits>
#include <string>

#include "DesignSystem/FillCircle.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "Grab.hpp"
#include "Nudge/L2BannerView.hpp"
#include "Nudge/NudgePanelController.hpp"
#include "ScopedOverrides.hpp"

namespace ostrel {
namespace {

// The translucent window over a plain desktop colour, as it would look on screen.
QImage onDesktop(QWidget& window) {
    // The grab keeps the window's transparency, so the corners are drawn over a desktop colour
    // below rather than left clear.
    const QImage grabbed = test::grabWidget(window);
    QImage desktop(grabbed.size(), QImage::Format_ARGB32);
    // A plain light grey standing in for a desktop. drawImage blends the grab over it, so
    // see-through corners take this colour.
    desktop.fill(QColor(0xd8, 0xdc, 0xe2));
    QPainter painter(&desktop);
    painter.drawImage(0, 0, grabbed);
    return desktop;
}

// Four card looks plus the unload flash make the five images. Each card is checked for its own
// colour just inside its bottom edge before it is written out.
TEST(NudgeScreenTest, FiveNudgeLooks) {
    struct Look {
        const char* name;
        NudgeKind kind;
        bool hovered;
    };
    const Look looks[] = {
        {"l2-banner", {NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}}, false},
        {"l2-hovered", {NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}}, true},
        {"l2-high-fatigue", {NudgeKind::FatigueRecovery{84}}, false},
        {"l2-agent",
         {NudgeKind::Agent{"Claude Code", "Long heavy stretch while we refactor — worth a 60-second reset?"}},
         false},
    };
    FakeClock clock;
    test::ManualTimerFactory timers(clock);
    // As a compositing desktop shows them: the corners on transparency.
    test::ScopedDesktopComposites compositing(true);
    NudgePanelController controller(timers);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        // Reusing one controller for every look, so each show replaces the card that came before
        // it.
        controller.show(look.kind, true, look.hovered);
        L2BannerView* card = controller.card();
        ASSERT_NE(card, nullptr);
        const QImage image = onDesktop(*card);
        // The card's own colour in its middle, the desktop beyond its corner.
        const QRect cardRect = card->rect();
        // A pixel three rows above the bottom at the card's centre must be within 8 of #ececec,
        // inside the card and clear of its corners.
        EXPECT_TRUE(test::colourNear(test::pixelAt(image, cardRect.center().x(), cardRect.bottom() - 3),
                                     QColor(0xec, 0xec, 0xec), 8));
        test::writeScreen(image, look.name);
    }
    // The flash is read from panel() rather than card(), which is what the ASSERT below relies on.
    controller.showFlash(9.0, true);
    ASSERT_NE(controller.panel(), nullptr);
    const QImage flash = onDesktop(*controller.panel());
    // Row 12 at the middle of the flash must show the soft low-load colour within a tolerance of
    // 10.
    EXPECT_TRUE(test::colourNear(test::pixelAt(flash, flash.width() / 2, 12), OstColor::loadLowSoft, 10));
    test::writeScreen(flash, "unload-flash");
}

// Values below 0, above 1 and NaN sit beside ordinary ones, so one image shows how each is drawn.
// Both sizes go into separate images.
TEST(NudgeScreenTest, FillCirclesAtBothSizes) {
    const double values[] = {0, 0.5, 1.4, -0.2, std::numeric_limits<double>::quiet_NaN()};
    for (double sizePx : {76.0, 84.0}) {
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        QPalette palette = sheet.palette();
        palette.setColor(QPalette::Window, OstColor::surfaceInset);
        sheet.setPalette(palette);
        int x = 12;
        for (double value : values) {
            // Parented to the sheet, which deletes the gauges when it leaves scope at the end of
            // each size.
            auto* gauge = new FillCircle({.value = value,
                                          .center = QStringLiteral("62"),
                                          .sub = QStringLiteral("of 100"),
                                          .label = QStringLiteral("Fatigue"),
                                          .color = OstColor::loadMid,
                                          .sizePx = sizePx},
                                         &sheet);
            gauge->resize(gauge->sizeHint());
            gauge->move(x, 12);
            // Gauges run left to right with 16 px between them, starting 12 px in.
            x += gauge->width() + 16;
        }
        auto* budget = new FillCircle({.value = 0.78,
                                       .center = QStringLiteral("78%"),
                                       .sub = QStringLiteral("used"),
                                       .label = QStringLiteral("Daily budget"),
                                       .color = OstColor::loadLow,
                                       .sizePx = sizePx},
                                      &sheet);
        budget->resize(budget->sizeHint());
        budget->move(x, 12);
        // The budget gauge must fill exactly its hinted height and be no narrower than its
        // requested diameter.
        EXPECT_EQ(budget->height(), budget->sizeHint().height());
        EXPECT_GE(budget->width(), static_cast<int>(sizePx));
        // A 12 px margin right of the last gauge, and 12 above plus 12 below it.
        sheet.resize(x + budget->width() + 12, budget->height() + 24);
        test::writeScreen(sheet, "fill-circle-" + std::to_string(static_cast<int>(sizePx)));
    }
}

}  // namespace
}  // namespace ostrel
