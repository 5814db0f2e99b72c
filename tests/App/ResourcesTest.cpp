#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>

#include "DesignSystem/Resources.hpp"

namespace ostrel {
namespace {

TEST(ResourcesTest, EmbeddedFacesRegisterUnderTheirFamilies) {
    // Every embedded face loads: latin and latin-ext of five weights of two families, and three serif faces
    // (upright 400 and 500, italic 400).
    EXPECT_EQ(registerApplicationFonts(), QDir(QStringLiteral(":/fonts")).entryList(QDir::Files).size());
    EXPECT_EQ(registerApplicationFonts(), 2 * (2 * 5 + 3));
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Plus Jakarta Sans", "JetBrains Mono", "Newsreader 16pt 16pt"}) {
        EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family;
    }
}

TEST(ResourcesTest, LicenceTextsTravelWithTheAssets) {
    initApplicationResources();
    for (const char* name : {"plus-jakarta-sans", "jetbrains-mono", "newsreader", "lucide"}) {
        QFile licence(QStringLiteral(":/licenses/%1.txt").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly)) << name;
        EXPECT_GT(licence.size(), 100) << name;
    }
}

}  // namespace
}  // namespace ostrel
