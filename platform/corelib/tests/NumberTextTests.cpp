/*
 * Pins down how numbers are written and read as text: a decimal point even under a locale with a
 * decimal comma, NaN written as zero, and text after a number ignored. Integers report failure
 * through a flag, doubles only through their value.
 */
#include "OVCoreLib/OVNumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(OVNumberText, CLocaleFormsWhateverTheUsersLocale)
{
    // Copied at once, since a later setlocale may overwrite the string it returned.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "package locales-all is needed";
    EXPECT_EQ(OVFormatFixed(90.0), "90.000000");
    EXPECT_EQ(OVFormatFixed(-0.5), "-0.500000");
    EXPECT_EQ(OVFormatFixed(std::nan("")), "0.000000");
    EXPECT_EQ(OVFormatFixed(166.666667, 4), "166.6667");
    // An exact tie goes to the even neighbour, so 2.5 gives 2.
    EXPECT_EQ(OVFormatFixed(2.5, 0), "2");
    EXPECT_EQ(OVFormatFixed(std::nan(""), 2), "0.00");
    EXPECT_DOUBLE_EQ(OVParseDouble(" +12.5xyz"), 12.5);
    EXPECT_DOUBLE_EQ(OVParseDouble("3,5"), 3.0); // a comma ends the number, as atof in C
    std::setlocale(LC_ALL, old.c_str());

    struct Case {
        const char* text;
        int64_t value;
        bool ok;
    };
    // Twenty digits overflow int64_t: the value stops at the nearest limit and ok is false.
    const Case cases[] = {
        {"42", 42, true}, {"  -7 ", -7, true}, {"+3abc", 3, true}, {"abc", 0, false}, {"", 0, false},
        {nullptr, 0, false}, {"99999999999999999999", std::numeric_limits<int64_t>::max(), false},
        {"-99999999999999999999", std::numeric_limits<int64_t>::min(), false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a parse that never sets it fails.
        bool ok = !c.ok;
        EXPECT_EQ(OVParseInt64(c.text, &ok), c.value) << (c.text ? c.text : "(null)");
        EXPECT_EQ(ok, c.ok) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(OVParseDouble("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(OVParseDouble("-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(OVParseDouble(" inf"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(OVParseDouble("nan")));
    EXPECT_DOUBLE_EQ(OVParseDouble("abc"), 0.0);
}

} // namespace
