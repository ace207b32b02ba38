// Numbers in files and cells keep "." as their decimal point under a decimal-comma locale.
#include "kit/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "comma_locale.h"

namespace {

class NumberTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Switches the process to a decimal-comma locale for each test; TearDown puts back the C
        // locale.
        ASSERT_TRUE(quorvel::test_support::UseCommaLocale()) << "no de_DE.UTF-8 locale";
        // The C library itself now writes a comma, so the cases below mean something.
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        // Proves the switch took effect, since snprintf now writes "0,5".
        ASSERT_STREQ(text, "0,5");
    }
    void TearDown() override { quorvel::test_support::UseCLocale(); }
};

TEST_F(NumberTextTest, FormatsWithAPointWhateverTheLocale) {
    EXPECT_EQ(kit::FormatFixed(-12.5, 2), "-12.50");
    EXPECT_EQ(kit::FormatFixed(-150.0, 2), "-150.00");
    // 0.0493 rounded to two decimals gives "0.05".
    EXPECT_EQ(kit::FormatFixed(0.0493, 2), "0.05");
    // With zero decimals no point is written at all.
    EXPECT_EQ(kit::FormatFixed(44100.4, 0), "44100");
}

TEST_F(NumberTextTest, ParsesLikeTheCLibraryInTheCLocale) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"-12.50", -12.5}, {"  3.5x", 3.5}, {"0x1", 1.0}, {"1e3", 1000.0},
        {"12,5", 12.0},    {"abc", 0.0},    {"", 0.0},    {"+0.25", 0.25},
    };
    // Each case matches strtod in the C locale: leading spaces are skipped, parsing stops at the
    // first foreign character, so "12,5" gives 12, "0x1" is read as hex, and text with no number
    // gives 0.
    for (const Case& c : cases) EXPECT_EQ(kit::ParseDouble(c.text), c.expected) << c.text;
    // A value too large for a double gives infinity rather than an error.
    EXPECT_EQ(kit::ParseDouble("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(kit::ParseDouble("-inf"), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(kit::ParseDouble("nan")));
}

TEST_F(NumberTextTest, GroupsThousandsWithCommasWhateverTheLocale) {
    struct Case {
        long long value;
        const char* text;
    } cases[] = {
        {0, "0"},          {999, "999"},          {1000, "1,000"},        {1234, "1,234"},
        {10012, "10,012"}, {100000, "100,000"},   {1234567, "1,234,567"}, {-1234, "-1,234"},
        {-999, "-999"},    {-100000, "-100,000"},
    };
    // Commas go between groups of three digits from the right, with the sign in front: -1234 gives
    // "-1,234", while -999 keeps no comma.
    for (const Case& c : cases) EXPECT_EQ(kit::GroupThousands(c.value), c.text) << c.value;
}

}  // namespace
