/*
 * Writes edit contexts to XML and loads them back through libxml2. serialize wraps saveToXmlNode
 * in a throwaway document and parseInto does the reverse with loadFromXmlNode, so the tests
 * compare strings and fresh contexts. They cover a round trip under a decimal-comma locale,
 * children that are skipped or loaded with defaults, and the length limits on font names and
 * captions.
 */
#include "CRetouvoClipingOrder.h"
#include "CRetouvoContext.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "Filtrano.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// Runs the body under a decimal-comma locale when one is installed.
struct GermanLocale {
    GermanLocale()
    {
        // The string returned by setlocale may be overwritten by the next setlocale call, so it is
        // copied into old before the locale changes.
        old = std::setlocale(LC_ALL, nullptr);
        // When the locale is not installed, setlocale returns null and leaves the current one in
        // place; active then stays false and the test can stop with a clear message.
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, old.c_str()); }
    std::string old;
    bool active = false;
};

std::string serialize(const CRetouvoContext& ctx)
{
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    // The element name is part of the stored format, spelled as it stands here. loadFromXmlNode
    // refuses a root of another name, as the "<something/>" case below shows.
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "image_eidt_context");
    xmlDocSetRootElement(doc, root);
    EXPECT_TRUE(ctx.saveToXmlNode(root));
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &mem, &size);
    std::string out(reinterpret_cast<char*>(mem), static_cast<size_t>(size));
    xmlFree(mem);
    xmlFreeDoc(doc);
    return out;
}

bool parseInto(CRetouvoContext& ctx, const std::string& xml)
{
    // With XML_PARSE_RECOVER libxml2 tries to build a tree even from damaged text. A false result
    // can therefore mean no document at all or a root element that the context refused.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "ctx.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_RECOVER);
    if (!doc)
        return false;
    const bool ok = ctx.loadFromXmlNode(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return ok;
}

TEST(RetouvoContextXml, RoundTripOfEveryOrderKindUnderADecimalCommaLocale)
{
    GermanLocale de;
    ASSERT_TRUE(de.active) << "the de_DE.UTF-8 locale (package locales-all) is needed";
    CRetouvoContext ctx;
    auto* text = new CRetouvoTextOrder;
    CMyOVFont font;
    font.font.setName("Helvetica");
    font.font.style = OV_FONT_BOLD;
    font.font.color = 0xFF0000FF; // opaque blue
    font.pointSize = 24.5;
    text->setTextFont(font);
    text->setTextLocation({10.25, 20.5, 100, 30}, 3);
    text->setTextStr("Grüße & <friends>");
    text->saveImageSize({640, 480});
    // The context takes over the raw pointer, so the test deletes none of the orders it pushes.
    ctx.push_backOrder(text);
    auto* rot = new CRetouvoRotationOrder;
    rot->setAngle(90.0);
    rot->saveImageSize({640, 480});
    ctx.push_backOrder(rot);
    auto* fl = new CRetouvoFlipOrder;
    fl->setFlipType(8);
    fl->saveImageSize({480, 640});
    ctx.push_backOrder(fl);
    auto* eff = new CRetouvoEffectOrder;
    COVBmpEffect* brightness = OVCreateBmpEffectByID(OVBmpEffectBrightness);
    brightness->setEffectParamValue(80, 0);
    eff->setBmpEffect(brightness);
    // The test gives up its own hold on the effect here, yet the save further down must still find
    // it in the order with its parameter of 80.
    OVReleaseBmpEffect(brightness);
    eff->saveImageSize({480, 640});
    ctx.push_backOrder(eff);
    auto* cl = new CRetouvoClipingOrder;
    cl->setClipRect({1.5, 2.5, 300, 400});
    cl->saveImageSize({480, 640});
    ctx.push_backOrder(cl);

    const std::string xml = serialize(ctx);
    EXPECT_NE(xml.find("rotationAngle=\"90.000000\""), std::string::npos) << xml;
    // Pins the attribute sequence as well as the names: type, saved width, saved height, then the
    // field of the rotation itself.
    EXPECT_NE(xml.find("imageEditOrderType=\"1\" imageSize_width=\"640.000000\" imageSize_hight=\"480.000000\" rotationAngle"),
              std::string::npos);
    // Colours are stored as signed 32-bit numbers: 0xFF0000FF is 4278190335, and minus 4294967296
    // that gives -16776961.
    EXPECT_NE(xml.find("fontColor=\"-16776961\""), std::string::npos);
    // This searches the whole document, so the caption and font name used above must not contain a
    // comma themselves.
    EXPECT_EQ(xml.find(','), std::string::npos) << "numbers must not use a decimal comma";

    CRetouvoContext back;
    ASSERT_TRUE(parseInto(back, xml));
    ASSERT_EQ(back.getOrderCount(), 5);
    auto* t = static_cast<CRetouvoTextOrder*>(back.getOrderByIndex(0));
    EXPECT_STREQ(t->getTextStr(), "Grüße & <friends>");
    EXPECT_STREQ(t->getTextFont().font.name, "Helvetica");
    EXPECT_EQ(t->getTextFont().font.color, 0xFF0000FFu);
    EXPECT_EQ(t->getTextFont().font.style, unsigned(OV_FONT_BOLD));
    EXPECT_DOUBLE_EQ(t->getTextFont().pointSize, 24.5);
    EXPECT_EQ(t->getTextDrawLocation(), COVRectEx(10.25, 20.5, 100, 30));
    // Mode 3 of setTextLocation fills both rectangles, and both must come back equal after
    // loading.
    EXPECT_EQ(t->getTextLocationAfterTransform(), t->getTextDrawLocation());
    EXPECT_DOUBLE_EQ(static_cast<CRetouvoRotationOrder*>(back.getOrderByIndex(1))->getAngle(), 90.0);
    EXPECT_EQ(static_cast<CRetouvoFlipOrder*>(back.getOrderByIndex(2))->getFlipType(), 8);
    COVBmpEffect* loaded = static_cast<CRetouvoEffectOrder*>(back.getOrderByIndex(3))->getBmpEffect();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getEffectID(), OVBmpEffectBrightness);
    EXPECT_EQ(loaded->getEffectParamValue(0), 80); // parameters survive the save
    EXPECT_EQ(static_cast<CRetouvoClipingOrder*>(back.getOrderByIndex(4))->getClipRect(), COVRectEx(1.5, 2.5, 300, 400));
    EXPECT_EQ(back.getOrderByIndex(4)->getsavedImageSize(), COVSizeEx(480, 640));
}

TEST(RetouvoContextXml, OlderFilesAndOddChildren)
{
    CRetouvoContext ctx;
    // These two orders are there before the load, to show that loading appends to the list and
    // does not replace it.
    ctx.push_backOrder(new CRetouvoRotationOrder);
    ctx.push_backOrder(new CRetouvoRotationOrder);
    // Type 7, the missing type, the comment and the element named "other" add nothing. The two
    // effects and the caption are added, and the last crop is dropped because 1e999 overflows to
    // infinity.
    const std::string xml =
        "<image_eidt_context>"
        "<imageEditOrder imageEditOrderType=\"7\"/>"
        "<imageEditOrder/>"
        "<!-- a comment -->"
        "<other imageEditOrderType=\"1\"/>"
        "<imageEditOrder imageEditOrderType=\"3\" effectPtr=\"2\" imageSize_width=\"10\"/>"
        "<imageEditOrder imageEditOrderType=\"3\" effectPtr=\"99\"/>"
        "<imageEditOrder imageEditOrderType=\"0\" fontSize=\"1e300\" textDrawRect_OriginX=\"abc\"/>"
        "<imageEditOrder imageEditOrderType=\"4\" clipRect_Size_Width=\"1e999\"/>"
        "</image_eidt_context>";
    ASSERT_TRUE(parseInto(ctx, xml));
    // Two kept first, three appended; the crop of infinite width is left out.
    ASSERT_EQ(ctx.getOrderCount(), 5);
    // Index 2 is the first loaded order, after the two rotations. Index 3 holds the effect number
    // 99, which matches no effect, so that order is kept with a null effect.
    auto* effect = static_cast<CRetouvoEffectOrder*>(ctx.getOrderByIndex(2));
    ASSERT_NE(effect->getBmpEffect(), nullptr);
    EXPECT_EQ(effect->getBmpEffect()->getEffectParamValue(0), 50); // no stored value: initial
    EXPECT_EQ(static_cast<CRetouvoEffectOrder*>(ctx.getOrderByIndex(3))->getBmpEffect(), nullptr);
    auto* text = static_cast<CRetouvoTextOrder*>(ctx.getOrderByIndex(4));
    EXPECT_EQ(text->getTextStr(), nullptr);
    // A size of 1e300 does not cost the caption its place in the list; it is only brought into the
    // range above 0 and up to 4096.
    EXPECT_GT(text->getTextFont().pointSize, 0.0);
    EXPECT_LE(text->getTextFont().pointSize, 4096.0);
    // "abc" is no number, so the origin becomes 0 like any unparsable value.
    EXPECT_EQ(text->getTextDrawLocation().x, 0.0);

    // An effect order without an effect saves as "none" and loads back without one.
    CRetouvoContext again;
    again.push_backOrder(new CRetouvoEffectOrder);
    const std::string saved = serialize(again);
    EXPECT_NE(saved.find("effectPtr=\"15\""), std::string::npos);
    CRetouvoContext back;
    ASSERT_TRUE(parseInto(back, saved));
    EXPECT_EQ(static_cast<CRetouvoEffectOrder*>(back.getOrderByIndex(0))->getBmpEffect(), nullptr);

    // Elements of another name are refused and change nothing.
    CRetouvoContext untouched;
    EXPECT_FALSE(parseInto(untouched, "<something/>"));
    EXPECT_FALSE(untouched.saveToXmlNode(nullptr));
    EXPECT_EQ(untouched.getOrderCount(), 0);
}

TEST(RetouvoContextXml, LongFamilyNamesAndTextsAreBounded)
{
    const std::string family(500, 'F');
    std::string text;
    // Each "é" takes two bytes in UTF-8, so the caption is 20000 bytes long and exceeds the 16384
    // kept.
    for (int i = 0; i < 10000; ++i)
        text += "é";
    const std::string xml = "<image_eidt_context><imageEditOrder imageEditOrderType=\"0\" fontFamily=\"" + family
        + "\" textStr=\"" + text + "\"/></image_eidt_context>";
    CRetouvoContext ctx;
    ASSERT_TRUE(parseInto(ctx, xml));
    auto* t = static_cast<CRetouvoTextOrder*>(ctx.getOrderByIndex(0));
    ASSERT_NE(t, nullptr);
    // A family of 500 letters is cut to 127, not refused along with its order.
    EXPECT_EQ(std::strlen(t->getTextFont().font.name), 127u);
    const std::string kept = t->getTextStr();
    EXPECT_LE(kept.size(), size_t(kRetouvoMaxTextBytes));
    // As every character is two bytes long, an odd length would mean that the cut had split one.
    EXPECT_EQ(kept.size() % 2, 0u) << "cut inside a UTF-8 character";
}

} // namespace
