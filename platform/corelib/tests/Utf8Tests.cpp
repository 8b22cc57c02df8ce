#include "OVCoreLib/OVUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(OVUtf8, MakeValidReplacesEachInvalidSubpart)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"cut \xE2\x82", "cut " + kFFFD},                  // a sequence cut at the end
        {"\xE2\x82X", kFFFD + "X"},                       // cut in the middle: one replacement
        {"\x80\xBF", kFFFD + kFFFD},                      // stray continuation bytes
        {"\xC0\xAF", kFFFD + kFFFD},                      // overlong '/'
        {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},          // overlong, three bytes
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},          // a surrogate
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD}, // above U+10FFFF
        {"\xFF", kFFFD},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        bool changed = false;
        EXPECT_EQ(OVUtf8MakeValid(c.in, &changed), c.out) << c.in;
        EXPECT_EQ(changed, c.in != c.out) << c.in;
        EXPECT_TRUE(OVUtf8IsValid(c.out));
        EXPECT_EQ(OVUtf8IsValid(c.in), c.in == c.out) << c.in;
    }
}

TEST(OVUtf8, CutStopsBeforeACharacterThatDoesNotFit)
{
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    struct Case {
        std::string in;
        size_t max;
        std::string out;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},       {"abc", 2, "ab"},           {"abc", 0, ""},
        {"a" + euro, 3, "a"},    {"a" + euro, 4, "a" + euro}, {euro + euro, 5, euro},
        {"ab\xE2\x82", 3, "ab\xE2"}, // invalid bytes count one each
    };
    for (const auto& c : cases)
        EXPECT_EQ(OVUtf8Cut(c.in, c.max), c.out) << c.in << " / " << c.max;
}

} // namespace
