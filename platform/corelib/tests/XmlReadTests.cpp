/*
 * Checks that XML parsed from memory is refused when its DTD declares entities, and that other
 * documents load and can be walked element by element. The first test times each parse so that
 * entity expansion shows up as a hang; the second reads a well-formed document, then a truncated
 * one in recovery mode.
 */
#include "OVCoreLib/OVXmlRead.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <chrono>
#include <string>

namespace {

// Builds a small document that expands enormously: with 4000 references, about 120 KB of text
// stands for 400 MB of attribute value.
std::string entityBomb(int refs)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]>\n<r a=\"";
    for (int i = 0; i < refs; ++i)
        xml += "&big;";
    return xml + "\"/>";
}

TEST(OVXmlRead, DocumentsDeclaringEntitiesAreRefusedAtOnce)
{
    const std::string cases[] = {
        entityBomb(4000),
        "<!DOCTYPE r [<!ENTITY a \"x\">]><r>&a;</r>",
        "<!DOCTYPE r [<!ENTITY % p \"x\">]><r/>",
        "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto start = std::chrono::steady_clock::now();
        xmlDocPtr doc = OVXmlReadMemory(cases[i].data(), int(cases[i].size()), XML_PARSE_RECOVER, "test document");
        const auto took = std::chrono::steady_clock::now() - start;
        // The first three rows declare an entity, general or parameter, used or not; the last only
        // names an external DTD.
        if (i < 3) {
            EXPECT_EQ(doc, nullptr) << i;
        } else {
            // An external DTD is never loaded; the document itself is harmless.
            ASSERT_NE(doc, nullptr);
            EXPECT_FALSE(OVXmlDeclaresEntities(doc));
        }
        EXPECT_LT(took, std::chrono::seconds(20)) << i; // a bound for a hang, not for speed
        // Freeing null is allowed, which covers the refused rows.
        xmlFreeDoc(doc);
    }
}

TEST(OVXmlRead, PlainDocumentsAndDtdsWithoutEntitiesLoad)
{
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY>]>\n<!-- c -->\n<r>\n  <!-- c -->\n  "
                            "<a/>\n  <b/>\n</r>";
    bool wellFormed = false;
    xmlDocPtr doc = OVXmlReadMemory(xml.data(), int(xml.size()), 0, "test document", &wellFormed);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(wellFormed);
    xmlNode* root = xmlDocGetRootElement(doc);
    // Line breaks and a comment surround the children, so the two helpers have to skip nodes that
    // aren't elements.
    xmlNode* a = OVXmlFirstElement(root);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(a->name), "a");
    xmlNode* b = OVXmlNextElement(a);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(b->name), "b");
    EXPECT_EQ(OVXmlNextElement(b), nullptr);
    EXPECT_EQ(OVXmlFirstElement(a), nullptr);
    xmlFreeDoc(doc);

    const std::string cut = "<r><a/><b>";
    // wellFormed is still true from the first parse, so the false below proves that the call
    // writes it.
    doc = OVXmlReadMemory(cut.data(), int(cut.size()), XML_PARSE_RECOVER | XML_PARSE_NOERROR, "test", &wellFormed);
    ASSERT_NE(doc, nullptr); // recovery keeps what was read
    EXPECT_FALSE(wellFormed);
    xmlFreeDoc(doc);
}

} // namespace
