#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "DesignSystem/DashedFigureGuide.hpp"
#include "DesignSystem/OstColor.hpp"
#include "Grab.hpp"

namespace ostrel {
namespace {

TEST(DashedFigureGuideTest, OutlineScalesWithTheGuide) {
    const QSizeF size(200, 300);
    EXPECT_EQ(DashedFigureGuide::headPath(size).boundingRect(), QRectF(74, 48, 52, 126));
    const QPainterPath shoulders = DashedFigureGuide::shoulderPath(size);
    EXPECT_EQ(shoulders.pointAtPercent(0), QPointF(44, 294));
    EXPECT_EQ(shoulders.pointAtPercent(1), QPointF(156, 294));
    EXPECT_EQ(shoulders.pointAtPercent(0.5), QPointF(100, 213));
}

// A dark preview with the guide laid over it.
struct DarkPreview {
    QWidget box;
    DashedFigureGuide* guide = new DashedFigureGuide;

    explicit DarkPreview(QSize size) {
        box.setAutoFillBackground(true);
        QPalette palette = box.palette();
        palette.setColor(QPalette::Window, OstColor::stone950);
        box.setPalette(palette);
        auto* layout = new QVBoxLayout(&box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(guide);
        box.resize(size);
    }
};

bool lit(const QImage& image, double x, double y) {
    const QColor c = image.pixelColor(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    return c.lightness() > OstColor::stone950.lightness() + 25;
}

TEST(DashedFigureGuideTest, DashedTranslucentStrokeOverThePreview) {
    DarkPreview preview(QSize(200, 300));
    const QImage image = test::grabWidget(preview.box);
    ASSERT_EQ(image.size(), QSize(200, 300));

    EXPECT_EQ(preview.guide->geometry(), QRect(0, 0, 200, 300));

    // Each path's dash starts on: the head at its rightmost point (126, 111), running down, the shoulders at their
    // left end. Across the head's stroke there, the light added over the preview is that of a 1.5 px line of sand
    // at 40 %, however it falls on the pixel grid.
    int added[3] = {0, 0, 0};
    for (int x = 118; x < 134; ++x) {
        const QColor c = test::pixelAt(image, x, 113);
        added[0] += c.red() - OstColor::stone950.red();
        added[1] += c.green() - OstColor::stone950.green();
        added[2] += c.blue() - OstColor::stone950.blue();
    }
    EXPECT_NEAR(added[0], 1.5 * 0.4 * (OstColor::sand50.red() - OstColor::stone950.red()), 10);
    EXPECT_NEAR(added[1], 1.5 * 0.4 * (OstColor::sand50.green() - OstColor::stone950.green()), 10);
    EXPECT_NEAR(added[2], 1.5 * 0.4 * (OstColor::sand50.blue() - OstColor::stone950.blue()), 10);
    EXPECT_TRUE(lit(image, 44.5, 293.5) || lit(image, 45.5, 292.5));

    // Nothing is filled.
    EXPECT_FALSE(lit(image, 100, 111));
    EXPECT_FALSE(lit(image, 100, 260));
    EXPECT_FALSE(lit(image, 10, 10));

    // Around the head about 5 of every 11 px are drawn.
    int on = 0;
    constexpr int samples = 720;
    for (int i = 0; i < samples; ++i) {
        const double a = 2 * std::numbers::pi * i / samples;
        on += lit(image, 100 + 26 * std::cos(a), 111 + 63 * std::sin(a)) ? 1 : 0;
    }
    EXPECT_GT(on, samples * 0.3);
    EXPECT_LT(on, samples * 0.7);
}

}  // namespace
}  // namespace ostrel
