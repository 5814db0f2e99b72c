#include <gtest/gtest.h>

#include <string>

#include "Foundation/Utf8.hpp"

namespace ostrel {
namespace {

TEST(Utf8Test, AcceptsOnlyWellFormedText) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"A1B2-c3", true},
        {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80", true},  // é → 😀
        {"\xFF", false},
        {"\xC3", false},              // truncated two-byte form
        {"\xE2\x86", false},          // truncated three-byte form
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xC3\x28", false},          // a bad continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidUtf8(c.text), c.valid);
    }
}

}  // namespace
}  // namespace ostrel
