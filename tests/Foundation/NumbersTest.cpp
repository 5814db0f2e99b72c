/*
 * Checks the numeric helpers and the UUID type: `checkedTrunc` and `checkedRound` return an empty
 * optional when a double has no value in the target integer type, and `clampedTrunc` saturates or
 * falls back instead. The formatting test switches the whole process to a comma-decimal locale to
 * show that `formatFixed` and `formatShortest` still write a point. The last test round-trips a
 * random UUID through its text forms and lists malformed texts that `parse` must refuse.
 */
#include "Foundation/Numbers.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "Foundation/Uuid.hpp"

namespace ostrel {
namespace {

TEST(NumbersTest, CheckedTruncRefusesWhatNoIntegerCanHold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        std::optional<std::int64_t> out;
    } cases[] = {
        {2.9, 2},   {-2.9, -2}, {0.0, 0}, {nan, std::nullopt}, {inf, std::nullopt}, {-inf, std::nullopt},
        {9.223372036854775807e18, std::nullopt},  // 2^63 is one past the largest value
        {-9.223372036854775808e18, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(checkedTrunc<std::int64_t>(c.in), c.out);
    }
    // 3e9 is past the largest 32-bit int, so the same double that fits an int64_t is refused for
    // int.
    EXPECT_EQ(checkedTrunc<int>(3e9), std::nullopt);
    // Halves round away from zero, not to even: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(checkedRound<int>(2.5), 3);
    EXPECT_EQ(checkedRound<int>(-2.5), -3);
    EXPECT_EQ(clampedTrunc<int>(1e12), std::numeric_limits<int>::max());
    // NaN has no integer to clamp toward, so the second argument is returned instead.
    EXPECT_EQ(clampedTrunc<int>(nan, 7), 7);
}

TEST(NumbersTest, NumberTextIgnoresACommaDecimalLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The string is copied because the pointer `setlocale` returns may be overwritten by the next
    // `setlocale` call.
    std::string saved = previous ? previous : "C";
    // A failed `setlocale` leaves the locale unchanged, so returning early here leaves nothing to
    // restore.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing (scripts/test makes it)";
    EXPECT_EQ(formatFixed(7.25, 1), "7.2");  // formatFixed rounds the binary value; 7.25 is exact, so ties go even
    EXPECT_EQ(formatFixed(12.345, 2), "12.35");
    EXPECT_EQ(formatShortest(14.0), "14");
    EXPECT_EQ(formatShortest(0.1), "0.1");
    EXPECT_EQ(formatShortest(-2.5), "-2.5");
    EXPECT_EQ(formatShortest(1e20), "1e+20");
    // Restores the saved locale so later tests in the same process format numbers as before.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumbersTest, UuidRoundTripsInUpperCaseAndRefusesOtherText) {
    Uuid id = Uuid::random();
    std::string text = id.toString();
    ASSERT_EQ(text.size(), 36u);
    // Position 14 holds the version digit, which is 4 for a random UUID.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(Uuid::parse(text), id);
    EXPECT_EQ(Uuid::parse(id.toLowerString()), id);
    EXPECT_NE(Uuid::random(), id);
    // The bad texts are empty, free text, one digit short, the right length with a hyphen moved,
    // and a non-hex letter.
    for (const char* bad : {"", "not-a-uuid", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8C36C-495A-93FC-0C247A3E6E5FX",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Uuid::parse(bad), std::nullopt);
    }
}

}  // namespace
}  // namespace ostrel
