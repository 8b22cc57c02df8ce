/*
 * Checks how UTF-8 text is shortened and repaired, mostly from tables of input and expected
 * output. The cutting cases measure in bytes and demand a result that is still valid UTF-8; the
 * field case asks the same of a fixed char array with its terminator. The last test follows that
 * rule into the font's name, set first by the constructor and then by setName.
 */
#include "OVCoreLib/COVFont.h"
#include "OVCoreLib/OVUtf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// "é" is two bytes, "€" three, "😀" four.
TEST(OVUtf8, CutNeverSplitsACharacter)
{
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 10, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"a\xC3\xA9", 2, "a"},           // would end inside é
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80x", 3, ""},
        {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OVUtf8Cut(c.text, c.max), c.expected) << c.text << " at " << c.max;
        EXPECT_TRUE(OVUtf8IsValid(OVUtf8Cut(c.text, c.max)));
    }
}

TEST(OVUtf8, CopyToFieldTerminatesAndReportsWhetherAllFitted)
{
    char field[8];
    // Filled with a non-zero byte first, so the zero found later at index 7 must come from the
    // call.
    std::memset(field, 'x', sizeof field);
    EXPECT_TRUE(OVUtf8CopyToField(field, sizeof field, "abc"));
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(field[7], '\0'); // the rest is zeroed

    // Seven bytes fit; the third "é" would need bytes 7 and 8.
    EXPECT_FALSE(OVUtf8CopyToField(field, sizeof field, "aa\xC3\xA9\xC3\xA9\xC3\xA9"));
    EXPECT_STREQ(field, "aa\xC3\xA9\xC3\xA9");
    // Size 1 holds just the terminator, enough for an empty string; with size 0 not even that
    // fits, so the call has to report failure.
    EXPECT_TRUE(OVUtf8CopyToField(field, 1, ""));
    EXPECT_FALSE(OVUtf8CopyToField(field, 0, "a"));
}

TEST(OVUtf8, MakeValidReplacesOnlyBrokenSequences)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xC3", "a" + fffd},                     // cut at the end
        {"\xC0\xAF", fffd + fffd},                 // overlong "/"
        {"\xED\xA0\x80", fffd + fffd + fffd},      // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\x80x", fffd + "x"},                     // lone continuation
        {"\xFFok", fffd + "ok"},
    };
    for (const Case& c : cases) {
        // Rows whose expected text equals the input are the valid ones, so one table checks both
        // the validity test and the repair.
        EXPECT_EQ(OVUtf8IsValid(c.text), c.text == c.expected) << c.text;
        const std::string fixed = OVUtf8MakeValid(c.text);
        EXPECT_EQ(fixed, c.expected) << c.text;
        EXPECT_TRUE(OVUtf8IsValid(fixed));
    }
}

TEST(COVFont, LongFamilyNameIsCutOnACharacterBoundary)
{
    std::string family(126, 'a');
    family += "\xC3\xA9\xC3\xA9"; // 130 bytes: the first é would end at byte 128
    COVFont font(family.c_str(), 12, 0xFF000000u, 0);
    // 126 and not 127: one more byte would keep the first half of é.
    EXPECT_EQ(std::strlen(font.name), 126u);
    EXPECT_TRUE(OVUtf8IsValid(font.name));
    font.setName(nullptr);
    EXPECT_STREQ(font.name, "");
    font.setName("DejaVu Sans");
    EXPECT_STREQ(font.name, "DejaVu Sans");
}

} // namespace
