#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRegion>
#include <QWidget>
#include <array>

#include "Grab.hpp"

namespace ostrel::test {

// The middle of each edge of a window: top, bottom, left, right.
inline std::array<QPoint, 4> edgeMiddles(const QWidget& window) {
    const int w = window.width();
    const int h = window.height();
    return {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)};
}

// The card's own surface reaches every edge of its window: no transparent margin is left around it.
inline void expectCardReachesEveryEdge(QWidget& window) {
    const QImage drawn = grabWidget(window);
    for (QPoint edge : edgeMiddles(window)) {
        EXPECT_GT(pixelAt(drawn, edge.x(), edge.y()).alpha(), 200) << edge.x() << "," << edge.y();
    }
}

// A floating card window as the desktop needs it. Where a compositor runs, the rounded corners are drawn on
// transparency and nothing is cut; where none runs, transparent pixels would show black, so the window is cut to
// the card's rounded shape: the corners are outside it, the middle of each edge inside, and so is the inner half
// of `onCard`, a control near a corner (its own corner may reach into the rounding).
inline void expectCardShapeFitsTheDesktop(QWidget& window, bool composites, const QWidget& onCard) {
    EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), composites);
    const QRegion mask = window.mask();
    if (composites) {
        EXPECT_TRUE(mask.isEmpty());
        return;
    }
    const int w = window.width();
    const int h = window.height();
    for (QPoint corner : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)}) {
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    }
    for (QPoint edge : edgeMiddles(window)) {
        EXPECT_TRUE(mask.contains(edge)) << edge.x() << "," << edge.y();
    }
    const QRect control(onCard.mapTo(&window, QPoint(0, 0)), onCard.size());
    const QRect inner = control.marginsRemoved(
        QMargins(control.width() / 4, control.height() / 4, control.width() / 4, control.height() / 4));
    ASSERT_FALSE(inner.isEmpty()) << onCard.objectName().toStdString();
    EXPECT_EQ(mask.intersected(inner), QRegion(inner)) << onCard.objectName().toStdString();
}

}  // namespace ostrel::test
