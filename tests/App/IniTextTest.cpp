// The settings file's text: what Qt's own save writes, and what Qt reads back.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>

#include <random>
#include <string>
#include <vector>

#include "Settings/IniText.hpp"
#include "Settings/SettingsFile.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// The text Qt's own save writes for `settings`, in a file of the test's own.
std::string qtText(const QVariantMap& settings, const fs::path& file) {
    {
        QSettings qt(QString::fromStdString(file.string()), QSettings::IniFormat);
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) qt.setValue(it.key(), it.value());
    }
    return test::readAll(file);
}

// What Qt reads back from `text`; each call a file of its own, so Qt reads it rather than what it holds of another.
QVariantMap readBack(const std::string& text, const fs::path& file) {
    test::writeAll(file, text);
    auto read = readSettingsFile(file);
    EXPECT_TRUE(read);
    if (!read) return {};
    EXPECT_FALSE(read.value().skipsLines) << "Qt skipped none of the lines";
    return read.value().values;
}

TEST(IniTextTest, WritesWhatQtsOwnSaveWritesForEveryKindOfValue) {
    test::TempDir dir;
    const QString control = QString::fromUtf16(u"x\ny\tz\r\a\u00019\u0085\u2028");
    const QVariantMap values = {
        {"ostrel.flag", true},
        {"ostrel.off", false},
        {"ostrel.minutes", -42},
        {"ostrel.retention", QStringLiteral("forever")},
        {"ostrel.empty", QString()},
        {"ostrel.commas", QStringLiteral("a, b")},
        {"ostrel.equals", QStringLiteral("a;b=c")},
        {"ostrel.spaces", QStringLiteral(" lead trail ")},
        {"ostrel.quotes", QStringLiteral("say \"hi\" \\ back")},
        {"ostrel.control", control},
        {"ostrel.nul", QString::fromUtf16(u"a\0"
                                          "1b",
                                          4)},
        {"ostrel.typedLooking", QStringLiteral("@ByteArray(x)")},
        {"ostrel.text", QString::fromUtf8("Zürich → 日本 \xF0\x9F\x98\x80")},
        {"ostrel.quietHours", QByteArray(R"({"end":690,"start":540})")},
        {"ostrel.bytes", QByteArray("a,\0\x7f\x80\xff"
                                    "f\x01"
                                    "9",
                                    10)},
        {"ostrel.list", QStringList{"a", "b c", "d,e"}},
        {"ostrel.emptyList", QStringList{}},
        {"ostrel.oneItem", QVariantList{QStringLiteral("x")}},
        {"ostrel.rect", QRect(1, -2, 3, 4)},
        {"ostrel.size", QSize(5, 6)},
        {"ostrel.point", QPoint(-7, 8)},
        {"ostrel.real", 0.1},
        {"ostrel.none", QVariant()},
        {"ostrel.date", QDate(2026, 12, 15)},
        {"ostrel.instant", QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3), Qt::UTC)},
        {"Other/sub/key", QStringLiteral("v")},
        {"General/x", QStringLiteral("g")},
        {QString::fromUtf8("weird key%/é日"), QStringLiteral("w")},
    };
    // Each value alone, so a difference is named by its key; then all of them, for the sections' order.
    int n = 0;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariantMap one = {{it.key(), it.value()}};
        EXPECT_EQ(iniText(one), qtText(one, dir / ("one-" + std::to_string(++n) + ".ini")));
    }
    EXPECT_EQ(iniText(values), qtText(values, dir / "all.ini"));
}

TEST(IniTextTest, NoSettingsStillMakeASettingsFile) {
    test::TempDir dir;
    EXPECT_EQ(iniText({}), "[General]\n");
    EXPECT_TRUE(readBack(iniText({}), dir / "empty.ini").isEmpty());
}

// Texts and bytes of the characters that the format gives a meaning, in any order, come back as they went.
TEST(IniTextTest, AnyTextOrBytesReadBackAsTheyWere) {
    test::TempDir dir;
    const std::u16string alphabet = u",;=\"\\ \n\t\r\x01\x7f@0aF9#[]/%\u00e9\u65e5\u0085";
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size());
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        QString text;
        QByteArray bytes;
        for (std::size_t i = length(random); i > 0; --i) {
            const std::size_t at = pick(random);
            text += at == alphabet.size() ? QChar(0) : QChar(alphabet[at]);
            bytes += static_cast<char>(byte(random));
        }
        const QVariantMap values = {{"ostrel.text", text}, {"ostrel.bytes", bytes}};
        const std::string written = iniText(values);
        SCOPED_TRACE(written);
        EXPECT_EQ(readBack(written, dir / ("round-" + std::to_string(round) + ".ini")), values);
    }
}

}  // namespace
}  // namespace ostrel
