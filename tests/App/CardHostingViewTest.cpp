/*
 * Checks that the hosting view adopts its root widget as a child, reports zero safe-area insets,
 * and keeps the root filling the whole host through resizes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include "DesignSystem/CardHostingView.hpp"

namespace ostrel {
namespace {

TEST(CardHostingViewTest, RootViewCoversTheWholeContentArea) {
    auto* root = new QLabel(QStringLiteral("content"));
    CardHostingView host(root);
    EXPECT_EQ(host.rootView(), root);
    EXPECT_EQ(root->parentWidget(), &host);
    EXPECT_EQ(host.safeAreaInsets(), QMargins());

    host.resize(480, 320);
    host.show();
    EXPECT_EQ(root->geometry(), QRect(0, 0, 480, 320));
    host.resize(600, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->geometry(), QRect(0, 0, 600, 700));
}

}  // namespace
}  // namespace ostrel
