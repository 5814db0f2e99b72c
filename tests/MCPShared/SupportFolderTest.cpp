#include "MCPShared/SupportFolder.hpp"

#include <gtest/gtest.h>

#include <map>

#include "MCPShared/SnakeCase.hpp"

namespace ostrel {
namespace {

TEST(SupportFolderTest, ResolvesInItsOrderAndAcceptsOnlyAbsolutePaths) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string expected;
    } cases[] = {
        {{{"OSTREL_SUPPORT_DIR", "/s"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/s"},
        {{{"OSTREL_SUPPORT_DIR", "relative"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/OstrelPosture"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/OstrelPosture"},
        {{{"XDG_DATA_HOME", "data"}, {"HOME", "/h"}}, "/h/.local/share/OstrelPosture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto lookup = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(resolveSupportFolder(lookup), std::filesystem::path(c.expected));
    }
}

TEST(SupportFolderTest, WithoutHomeVariablesFallsBackToThePasswdHomeNeverATemporaryFolder) {
    auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    auto resolved = resolveSupportFolder(none);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->filename(), "OstrelPosture");
    EXPECT_EQ(resolved->string().rfind("/tmp", 0), std::string::npos);
}

TEST(SnakeCaseTest, EveryCapitalGetsItsOwnUnderscore) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"messageKey", "message_key"}, {"URLKey", "_u_r_l_key"}, {"", ""}, {"emaHalfLifeS", "ema_half_life_s"},
                 {"already_snake", "already_snake"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(snakeCase(c.in), c.out);
    }
}

}  // namespace
}  // namespace ostrel
