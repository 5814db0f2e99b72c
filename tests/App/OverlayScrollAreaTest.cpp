// The kit's scroll area whose indicator lies over the content instead of beside it.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QtTest/QTest>
#include <optional>

#include "DesignSystem/OverlayScrollArea.hpp"
#include "Grab.hpp"

namespace ostrel {
namespace {

constexpr int areaWidthPx = 200;
constexpr int areaHeightPx = 300;

// A column of a fixed height in an area of 200 × 300, white like the area behind it.
struct AreaRig {
    explicit AreaRig(int contentHeightPx) {
        QPalette palette = area.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::Base, Qt::white);
        area.setPalette(palette);
        content->setAutoFillBackground(true);
        content->setFixedHeight(contentHeightPx);
        area.setWidget(content);
        area.resize(areaWidthPx, areaHeightPx);
        area.show();
        QCoreApplication::processEvents();
    }
    OverlayScrollArea area;
    QWidget* content = new QWidget;
};

// The first and last rows of `column` whose pixels are not the content's white: where the thumb is drawn.
std::optional<std::pair<int, int>> drawnRows(const QImage& image, int column) {
    std::optional<std::pair<int, int>> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (test::colourNear(test::pixelAt(image, column, y), Qt::white, 12)) continue;
        if (!rows) rows.emplace(y, y);
        rows->second = y;
    }
    return rows;
}

TEST(OverlayScrollAreaTest, ThumbLiesOverTheTrailingEdgeShowingTheViewsShareAndPlace) {
    const struct {
        const char* name;
        int contentHeightPx;
        bool atEnd;
    } cases[] = {
        {"content that fits", areaHeightPx - 20, false},
        {"four views tall, at the top", 4 * areaHeightPx, false},
        {"four views tall, at the end", 4 * areaHeightPx, true},
    };
    constexpr int stripCentreX = areaWidthPx - OverlayScrollIndicator::widthPx / 2;
    constexpr double trackPx = areaHeightPx - 2 * OverlayScrollIndicator::endGapPx;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AreaRig rig(c.contentHeightPx);
        QScrollBar* bar = rig.area.verticalScrollBar();
        if (c.atEnd) bar->setValue(bar->maximum());
        // The indicator takes no layout width: the content spans the whole area.
        EXPECT_EQ(rig.content->width(), areaWidthPx);
        const bool scrolls = c.contentHeightPx > areaHeightPx;
        auto* indicator = test::findNamed(rig.area, QStringLiteral("scrollIndicator"));
        EXPECT_EQ(indicator->isVisible(), scrolls);

        const QImage image = test::grabWidget(rig.area);
        const auto rows = drawnRows(image, stripCentreX);
        if (!scrolls) {
            EXPECT_FALSE(rows);
            continue;
        }
        ASSERT_TRUE(rows);
        const double thumbPx = trackPx * areaHeightPx / c.contentHeightPx;
        const double topPx = OverlayScrollIndicator::endGapPx + (c.atEnd ? trackPx - thumbPx : 0);
        EXPECT_NEAR(rows->first, topPx, 1);
        EXPECT_NEAR(rows->second + 1, topPx + thumbPx, 1);
        // Slim: the thumb is narrower than its strip, whose leading column stays the content's own.
        EXPECT_FALSE(drawnRows(image, areaWidthPx - OverlayScrollIndicator::widthPx));
    }
}

TEST(OverlayScrollAreaTest, ClickingTheTrackPagesTowardsTheClick) {
    AreaRig rig(4 * areaHeightPx);
    auto* indicator = test::findNamed<OverlayScrollIndicator>(rig.area, QStringLiteral("scrollIndicator"));
    QScrollBar* bar = rig.area.verticalScrollBar();
    const QPoint belowThumb(indicator->width() / 2, indicator->height() - OverlayScrollIndicator::endGapPx - 1);
    QTest::mouseClick(indicator, Qt::LeftButton, {}, belowThumb);
    EXPECT_EQ(bar->value(), areaHeightPx);
    QTest::mouseClick(indicator, Qt::LeftButton, {}, belowThumb);
    EXPECT_EQ(bar->value(), 2 * areaHeightPx);
    QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(indicator->width() / 2, OverlayScrollIndicator::endGapPx));
    EXPECT_EQ(bar->value(), areaHeightPx);
}

}  // namespace
}  // namespace ostrel
