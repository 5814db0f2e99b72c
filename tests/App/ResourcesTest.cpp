/*
 * Checks that the fonts embedded under `:/fonts` register and show up under their family names,
 * and that each bundled asset has its licence text at `:/licenses/<name>.txt`.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>

#include "DesignSystem/Resources.hpp"

namespace ostrel {
namespace {

TEST(ResourcesTest, EmbeddedFacesRegisterUnderTheirFamilies) {
    // Every embedded face loads: five weights of two families, three serif faces (upright 400 and 500, italic 400),
    // and the two symbol faces.
    EXPECT_EQ(registerApplicationFonts(), QDir(QStringLiteral(":/fonts")).entryList(QDir::Files).size());
    // A second call returns the full count again, 2 × 5 + 3 + 2 = 15.
    EXPECT_EQ(registerApplicationFonts(), 2 * 5 + 3 + 2);
    const QStringList families = QFontDatabase::families();
    // These are the family names as the font database reports them.
    for (const char* family :
         {"Plus Jakarta Sans", "JetBrains Mono", "Newsreader 16pt 16pt", "Noto Sans Symbols 2", "Noto Sans Math"}) {
        EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family;
    }
}

TEST(ResourcesTest, LicenceTextsTravelWithTheAssets) {
    initApplicationResources();
    for (const char* name :
         {"plus-jakarta-sans", "jetbrains-mono", "newsreader", "noto-sans-symbols-2", "noto-sans-math", "lucide"}) {
        QFile licence(QStringLiteral(":/licenses/%1.txt").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly)) << name;
        // More than 100 bytes, so the file holds real text and is not empty.
        EXPECT_GT(licence.size(), 100) << name;
    }
}

}  // namespace
}  // namespace ostrel
