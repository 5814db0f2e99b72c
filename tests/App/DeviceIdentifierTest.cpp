/*
 * Checks deviceIdentifier against a support folder. On first start it must create the folder and
 * its parent, both as 0700, and write a freshly made identifier to a 0600 file, leaving no
 * temporary file behind. Later starts return the stored text unchanged, unless that text is empty
 * or not valid UTF-8, in which case a new identifier replaces it. When the folder cannot be
 * created, each call returns a different new identifier.
 */
#include <gtest/gtest.h>

#include <string>

#include "App/DeviceIdentifier.hpp"
#include "Foundation/Uuid.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

// A freshly made identifier: 36 characters in the canonical upper-case form.
bool isMadeIdentifier(const std::string& text) {
    // Requiring the parsed value to print back as exactly the same text rejects any input that
    // parses but is not in the printed form.
    auto parsed = Uuid::parse(text);
    return parsed && parsed->toString() == text;
}

TEST(DeviceIdentifierTest, FirstStartMakesThePrivateFileAndLaterStartsReadIt) {
    test::TempDir dir;
    const auto support = dir / "share" / "OstrelPosture";
    const std::string first = deviceIdentifier(support);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_TRUE(isMadeIdentifier(first)) << first;
    EXPECT_EQ(test::readAll(support / "device-id"), first);
    EXPECT_EQ(test::modeOf(support), 0700u);
    EXPECT_EQ(test::modeOf(dir / "share"), 0700u);
    EXPECT_EQ(test::modeOf(support / "device-id"), 0600u);
    EXPECT_FALSE(std::filesystem::exists(support / ".tmp-device-id"));
    EXPECT_EQ(deviceIdentifier(support), first);
}

TEST(DeviceIdentifierTest, FoundTextIsKeptAsItStandsUnlessEmptyOrNotUtf8) {
    const struct {
        std::string content;
        bool kept;
    } cases[] = {
        {"0F8E2C1A-1111-4222-8333-944455556666\n", true},  // the line feed stays
        {"  my laptop ", true},                            // no trimming, no test of the form
        {"", false},
        {"\xFF\xFE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        test::TempDir support;
        test::writeAll(support / "device-id", c.content);
        const std::string id = deviceIdentifier(support.path());
        if (c.kept) {
            EXPECT_EQ(id, c.content);
        } else {
            EXPECT_TRUE(isMadeIdentifier(id)) << id;
            // A rejected file is overwritten with the replacement identifier, so the next start
            // reads that identifier.
            EXPECT_EQ(test::readAll(support / "device-id"), id);
        }
    }
}

TEST(DeviceIdentifierTest, AFolderThatCannotBeMadeGivesANewIdentifierEveryStart) {
    // A file stands where the support folder's parent should be; permission bits would not stop root.
    test::TempDir dir;
    // A plain file where a folder is needed makes the create fail whatever the process's
    // privileges are; permission bits alone would not.
    test::writeAll(dir / "blocker", "");
    const auto support = dir / "blocker" / "OstrelPosture";
    const std::string first = deviceIdentifier(support);
    const std::string second = deviceIdentifier(support);
    EXPECT_TRUE(isMadeIdentifier(first)) << first;
    EXPECT_TRUE(isMadeIdentifier(second)) << second;
    // With nothing stored, the two calls must not share an identifier.
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace ostrel
