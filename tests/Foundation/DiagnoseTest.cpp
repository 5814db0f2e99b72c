// Text from outside the program, quoted for a diagnostic line.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Diagnose.hpp"

namespace ostrel {
namespace {

TEST(DiagnoseTest, QuotedTextStaysOnItsLineAndShowsEveryControlCharacter) {
    // The case with an embedded NUL builds its std::string with an explicit length of 6, so the
    // NUL and the byte after it are kept.
    const struct {
        const char* what;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"plain text", "y2", R"("y2")"},
        {"nothing", "", R"("")"},
        {"a planted second line", "y2\nOSTREL: real model engine (planted)",
         R"x("y2\nOSTREL: real model engine (planted)")x"},
        {"carriage return and tab", "a\rb\tc", R"("a\rb\tc")"},
        {"a quote and a backslash", "say \"x\\y\"", R"("say \"x\\y\"")"},
        {"escape, nul and delete", std::string("\x1b[2J\0\x7f", 6), R"("\x1b[2J\x00\x7f")"},
        {"a control sequence introducer of eight bits",
         "\xC2\x9B"
         "31m",
         R"("\u009b31m")"},
        {"letters and symbols beyond ASCII", "caf\xC3\xA9 \xE2\x86\x92 \xC2\xA0",
         "\"caf\xC3\xA9 \xE2\x86\x92 \xC2\xA0\""},
        {"bytes that are not UTF-8", "a\xFF\xC3", R"("a\xff\xc3")"},
        {"a right-to-left override that reverses a name",
         "report\xE2\x80\xAE"
         "fdp.exe",
         R"("report\u202efdp.exe")"},
        {"every embedding, override and isolate",
         "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
         R"("\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069")"},
        {"line and paragraph separators", "y2\xE2\x80\xA8OSTREL: x\xE2\x80\xA9", R"("y2\u2028OSTREL: x\u2029")"},
        {"their visible neighbours", "\xE2\x80\xA7\xE2\x80\xAF\xE2\x80\xB0\xE2\x81\xA5",
         "\"\xE2\x80\xA7\xE2\x80\xAF\xE2\x80\xB0\xE2\x81\xA5\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quotedText(c.text), c.quoted);
    }
}

}  // namespace
}  // namespace ostrel
