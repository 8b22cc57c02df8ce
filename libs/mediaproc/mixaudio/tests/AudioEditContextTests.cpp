/*
 * Checks the stored audio edit settings: their defaults, the rule by which cut changes switch
 * fading off, copying, and saving to and loading from XML attributes. XmlElement supplies an
 * element in memory, attributes() reads back what was saved in its order, and expectSame compares
 * two settings field by field. The setters and the XML loader treat values differently, so the
 * tests cover them separately. The last test goes through a real file under a German locale.
 */
#include "COVAudioEditContext.h"
#include "OVCodecs/OVCodecsExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <clocale>
#include <locale>
#include <string>
#include <utility>
#include <vector>

namespace {

// Times are in ticks of 100 ns.
constexpr int64_t kSecond = 10000000;

// Once the node is the document's root the document owns it, so freeing the document frees both
// and the node must not be freed on its own.
struct XmlElement {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr node = nullptr;
    XmlElement()
    {
        node = xmlNewNode(nullptr, BAD_CAST "audio_editContext");
        xmlDocSetRootElement(doc, node);
    }
    ~XmlElement() { xmlFreeDoc(doc); }
    void set(const char* name, const char* value) { xmlSetProp(node, BAD_CAST name, BAD_CAST value); }
};

// Walks the element's attribute list in document order, so a test can compare the order of saving
// as well as the values.
std::vector<std::pair<std::string, std::string>> attributes(xmlNodePtr node)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        // xmlGetProp returns an allocated copy, which must be released with xmlFree once the
        // string has been taken from it.
        xmlChar* v = xmlGetProp(node, a->name);
        out.emplace_back(reinterpret_cast<const char*>(a->name), reinterpret_cast<const char*>(v));
        xmlFree(v);
    }
    return out;
}

// Uses EXPECT throughout, so one run reports every field that differs.
void expectSame(const COVAudioEditContext& a, const COVAudioEditContext& b)
{
    EXPECT_EQ(a.getIsFadeInFadeOut(), b.getIsFadeInFadeOut());
    EXPECT_EQ(a.getFadeInLength(), b.getFadeInLength());
    EXPECT_EQ(a.getFadeOutLength(), b.getFadeOutLength());
    EXPECT_EQ(a.getIsCut(), b.getIsCut());
    EXPECT_EQ(a.getCutStart(), b.getCutStart());
    EXPECT_EQ(a.getCutEnd(), b.getCutEnd());
}

// Runs a test body with a German locale (decimal comma) for C and C++ I/O.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as a string, because the buffer setlocale returns may be overwritten by the next
        // call.
        m_oldC = std::setlocale(LC_ALL, nullptr);
        // A machine without this locale fails here; otherwise the test would run with a decimal
        // point and prove nothing.
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
        m_oldCpp = std::locale::global(std::locale("de_DE.UTF-8"));
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped early. m_oldCpp then still holds the global locale copied
        // when the fixture was built, so restoring it changes nothing.
        std::setlocale(LC_ALL, m_oldC.c_str());
        std::locale::global(m_oldCpp);
    }

private:
    std::string m_oldC;
    std::locale m_oldCpp;
};

} // namespace

TEST(AudioEditContext, NewObjectSavesDefaultsInOrder)
{
    COVAudioEditContext ctx;
    XmlElement el;
    ASSERT_TRUE(ctx.saveToXMLNode(el.node));
    // Both fades default to 3 s, and cutting is on from 0 to -1, which stands for the source's
    // end.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"is_fadein_fadeout", "0"}, {"fadein_length", "30000000"}, {"fadeout_length", "30000000"},
        {"is_cut", "1"},            {"cut_start", "0"},            {"cut_end", "-1"}};
    EXPECT_EQ(attributes(el.node), expected);
}

// A second save must overwrite: there are still six attributes, and cut_start keeps its fifth
// place with the new 5 s, or 50000000 ticks.
TEST(AudioEditContext, SavingTwiceReplacesAttributes)
{
    COVAudioEditContext ctx;
    XmlElement el;
    ctx.saveToXMLNode(el.node);
    ctx.setCutStart(5 * kSecond);
    ctx.saveToXMLNode(el.node);
    const auto attrs = attributes(el.node);
    ASSERT_EQ(attrs.size(), 6u);
    EXPECT_EQ(attrs[4].second, "50000000");
}

TEST(AudioEditContext, CutStartClampsNegativeToZero)
{
    COVAudioEditContext ctx;
    EXPECT_TRUE(ctx.setCutStart(-5));
    EXPECT_EQ(ctx.getCutStart(), 0);
}

// Setting a cut time switches fading off when the span is shorter than both fades together. From 2
// s to 8 s there are 6 s, exactly 3 + 3, and one tick less is too short. An end of -1 gives no
// length to compare, so fading stays. The rule only switches off: a long span does not bring
// fading back.
TEST(AudioEditContext, FadeRuleOnCutSetters)
{
    struct Case {
        const char* what;
        bool fade;
        int64_t cutStart, cutEnd;
        bool fadeAfter;
    };
    // Fades of 3 s each.
    const Case cases[] = {
        {"fades exactly fit", true, 2 * kSecond, 8 * kSecond, true},
        {"one tick short", true, 2 * kSecond, 8 * kSecond - 1, false},
        {"to the end of the source keeps fading", true, 2 * kSecond, -1, true},
        {"fading off stays off", false, 0, 10 * kSecond, false},
        {"fading off with a short cut stays off", false, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COVAudioEditContext ctx;
        // A wide span first: setting the start to 2 s then leaves 98 s, so only the end from the
        // table can break the rule.
        ctx.setCutEnd(100 * kSecond);
        ctx.setIsFadeInFadeOut(c.fade);
        ctx.setCutStart(c.cutStart);
        ctx.setCutEnd(c.cutEnd);
        EXPECT_EQ(ctx.getIsFadeInFadeOut(), c.fadeAfter);
        // The end is stored as given even when it costs the fading.
        EXPECT_EQ(ctx.getCutEnd(), c.cutEnd);
    }
}

// A 10 s fade-in on a 1 s cut is stored with fading still on, so code that applies the fades has
// to cope with fades longer than the span.
TEST(AudioEditContext, FadeLengthSettersDoNotApplyTheRule)
{
    COVAudioEditContext ctx;
    ctx.setCutEnd(kSecond);
    ctx.setIsFadeInFadeOut(true);
    ctx.setFadeInLength(10 * kSecond);
    ctx.setFadeOutLength(0);
    EXPECT_TRUE(ctx.getIsFadeInFadeOut());
    EXPECT_EQ(ctx.getFadeInLength(), 10 * kSecond);
    EXPECT_EQ(ctx.getFadeOutLength(), 0);
}

TEST(AudioEditContext, CopiesAreIndependentValues)
{
    COVAudioEditContext a;
    a.setCutStart(7);
    COVAudioEditContext b(a);
    a.setCutStart(9);
    EXPECT_EQ(b.getCutStart(), 7);
    // Through this reference the call is the base class's virtual assignment, which copies the
    // fields only because the settings class overrides it.
    COVObject& base = b;
    base = a; // assignment through the core object copies the fields too
    EXPECT_EQ(b.getCutStart(), 9);
}

TEST(AudioEditContext, NullElementChangesNothing)
{
    COVAudioEditContext ctx;
    ctx.setCutStart(3);
    const COVAudioEditContext before(ctx);
    EXPECT_FALSE(ctx.saveToXMLNode(nullptr));
    EXPECT_FALSE(ctx.loadFromXMLNode(nullptr));
    expectSame(ctx, before);
}

TEST(AudioEditContext, MissingAttributesKeepFields)
{
    COVAudioEditContext ctx;
    ctx.setIsFadeInFadeOut(true);
    ctx.setFadeInLength(11);
    // The fades need 11 ticks and 3 s of this span, so the fade rule leaves fading on for the
    // comparison below.
    ctx.setCutEnd(99 * kSecond);
    const COVAudioEditContext before(ctx);
    XmlElement el;
    el.set("cut_start", "-20");
    ASSERT_TRUE(ctx.loadFromXMLNode(el.node));
    EXPECT_EQ(ctx.getCutStart(), 0); // clamped on load to the stored-time bound
    EXPECT_TRUE(ctx.getIsFadeInFadeOut());
    EXPECT_EQ(ctx.getFadeInLength(), 11);
    EXPECT_EQ(ctx.getFadeOutLength(), before.getFadeOutLength());
    EXPECT_EQ(ctx.getIsCut(), before.getIsCut());
    EXPECT_EQ(ctx.getCutEnd(), 99 * kSecond);
}

// Two fades of 5 s over a cut of 1 s would lose their fading in setCutEnd. Loading keeps the saved
// flag, so a file comes back as it was written.
TEST(AudioEditContext, LoadStoresValuesWithoutTheFadeRule)
{
    XmlElement el;
    el.set("is_fadein_fadeout", "1");
    el.set("fadein_length", "50000000");
    el.set("fadeout_length", "50000000");
    el.set("is_cut", "0");
    el.set("cut_start", "0");
    el.set("cut_end", "10000000");
    COVAudioEditContext ctx;
    ASSERT_TRUE(ctx.loadFromXMLNode(el.node));
    EXPECT_TRUE(ctx.getIsFadeInFadeOut());
    EXPECT_FALSE(ctx.getIsCut());
    EXPECT_EQ(ctx.getCutEnd(), kSecond);
}

// The whole text must be one decimal integer; spaces around it and a plus sign are accepted. A
// number too large for 64 bits is refused and the field keeps its old value, while the largest
// 64-bit number is read and then clamped.
TEST(AudioEditContext, MalformedNumbersAreIgnored)
{
    struct Case {
        const char* text;
        bool accepted;
        int64_t value;
    };
    const Case cases[] = {
        {"123", true, 123},
        {" 42 ", true, 42},
        {"+7", true, 7},
        {"-1", true, -1},
        {"9223372036854775807", true, OV_MAX_STORED_TICKS}, // clamped to the stored-time bound
        {"", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"3,5", false, 0},
        {"3.5", false, 0},
        {"99999999999999999999", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        COVAudioEditContext ctx;
        // Values unlike the defaults, so a refused text can be told from a field that was reset.
        ctx.setCutEnd(777);
        ctx.setIsCut(true);
        XmlElement el;
        el.set("cut_end", c.text);
        el.set("is_cut", c.text);
        ASSERT_TRUE(ctx.loadFromXMLNode(el.node));
        EXPECT_EQ(ctx.getCutEnd(), c.accepted ? c.value : 777);
        EXPECT_EQ(ctx.getIsCut(), c.accepted ? c.value != 0 : true);
    }
    // Times out of the bound: clamped, a negative cut end still means the source's end.
    const struct {
        const char* name;
        const char* text;
        int64_t value;
    } bounds[] = {
        {"fadein_length", "-5", 0},
        {"fadeout_length", "9223372036854775807", OV_MAX_STORED_TICKS},
        {"cut_start", "-1", -1},
        {"cut_start", "-9223372036854775808", 0},
        {"cut_end", "-9223372036854775808", -1},
    };
    for (const auto& b : bounds) {
        SCOPED_TRACE(std::string(b.name) + "=" + b.text);
        COVAudioEditContext ctx;
        XmlElement el;
        el.set(b.name, b.text);
        ASSERT_TRUE(ctx.loadFromXMLNode(el.node));
        const std::string n = b.name;
        // A name not listed here is read as cut_end, so a new attribute in the table needs its own
        // branch.
        const int64_t got = n == "fadein_length" ? ctx.getFadeInLength()
            : n == "fadeout_length"              ? ctx.getFadeOutLength()
            : n == "cut_start"                   ? ctx.getCutStart()
                                                 : ctx.getCutEnd();
        EXPECT_EQ(got, b.value);
    }
}

TEST_F(GermanLocale, FileRoundTripKeepsEveryField)
{
    COVAudioEditContext ctx;
    // Both cut times exceed 32 bits, so a narrower type anywhere on the way would change them.
    ctx.setCutStart(12345678901LL);
    ctx.setCutEnd(98765432109LL);
    ctx.setIsFadeInFadeOut(true);
    ctx.setFadeInLength(15000000);
    ctx.setFadeOutLength(-3); // stored unchanged, however odd
    ctx.setIsCut(false);

    const std::string path = zido::test::makeTempFolder("xml") + "/edit.xml";
    {
        // This scope frees the written document before the file is read, so the loaded values can
        // only come from the file.
        XmlElement el;
        ASSERT_TRUE(ctx.saveToXMLNode(el.node));
        ASSERT_GE(xmlSaveFile(path.c_str(), el.doc), 0);
    }
    const std::string text = zido::test::readFile(path);
    EXPECT_NE(text.find("cut_start=\"12345678901\""), std::string::npos) << text;
    EXPECT_NE(text.find("fadein_length=\"15000000\""), std::string::npos) << text;

    xmlDocPtr doc = xmlReadFile(path.c_str(), "UTF-8", XML_PARSE_RECOVER | XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    COVAudioEditContext loaded;
    // An ASSERT would leave the test here on failure, before the document is freed.
    EXPECT_TRUE(loaded.loadFromXMLNode(xmlDocGetRootElement(doc)));
    xmlFreeDoc(doc);
    expectSame(loaded, ctx);
}
