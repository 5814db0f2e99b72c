/*
 * Checks how the support folder is resolved from an injected variable lookup, and how snakeCase
 * turns camel-case names into snake-case wire names. The lookup lambda replaces the real
 * environment, so each case controls exactly which variables exist.
 */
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
        // Names absent from the case's map read as unset; an empty value is still returned as
        // present, which the XDG_DATA_HOME case relies on.
        auto lookup = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        // The cases fix the order: an absolute OSTREL_SUPPORT_DIR is used as it is; otherwise an
        // absolute XDG_DATA_HOME gets OstrelPosture appended; otherwise HOME gets
        // .local/share/OstrelPosture; relative or empty values are skipped.
        EXPECT_EQ(resolveSupportFolder(lookup), std::filesystem::path(c.expected));
    }
}

TEST(SupportFolderTest, WithoutHomeVariablesFallsBackToThePasswdHomeNeverATemporaryFolder) {
    auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    auto resolved = resolveSupportFolder(none);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->filename(), "OstrelPosture");
    // rfind at position 0 matches only a prefix, so this checks that the path does not start with
    // /tmp.
    EXPECT_EQ(resolved->string().rfind("/tmp", 0), std::string::npos);
}

TEST(SnakeCaseTest, EveryCapitalGetsItsOwnUnderscore) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"messageKey", "message_key"},
                 {"URLKey", "_u_r_l_key"},
                 {"", ""},
                 {"emaHalfLifeS", "ema_half_life_s"},
                 {"already_snake", "already_snake"},
                 {"sessionID", "session_i_d"},
                 {"Kg", "_kg"},
                 {"ht2D", "ht2_d"},
                 // capitals beyond ASCII, precomposed or with a combining mark, and the one capital
                 // whose lower-case form is two code points; lower-case and title-case letters stay
                 {"\u00C9", "_\u00E9"},
                 {"xE\u0301t\u03A9", "x_e\u0301t_\u03C9"},
                 {"\u0130d", "_i\u0307d"},
                 {"\u00E9t\u01C5", "\u00E9t\u01C5"},
                 // bytes that are no UTF-8 pass unchanged
                 {"a\xC3\x42\xFF", "a\xC3_b\xFF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Each capital becomes an underscore plus its lower-case form, even at the start ("Kg"
        // gives "_kg") and inside a run ("URLKey" gives "_u_r_l_key"); digits and lower-case
        // letters pass through unchanged.
        EXPECT_EQ(snakeCase(c.in), c.out);
    }
}

}  // namespace
}  // namespace ostrel
