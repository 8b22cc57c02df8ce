/*
 * Reads and writes XML attributes on libxml2 nodes. Reads go through attrText, which copies the
 * libxml string, replaces bad UTF-8 and frees the original; attrDouble and attrInt then parse that
 * copy. The fallback applies when the attribute or node is absent, while text that cannot be
 * parsed gives 0 instead.
 */
#include "RetouvoXmlUtil.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVNumberText.h"
#include "OVCoreLib/OVUtf8.h"

#include <string>

namespace retouvo {

std::string formatDouble(double value)
{
    return OVFormatFixed(value);
}

std::string formatInt(int value)
{
    return std::to_string(value);
}

double parseDouble(const char* text)
{
    return OVParseDouble(text);
}

int parseInt(const char* text)
{
    bool ok = false;
    // Parsing in 64 bits lets both spellings of a colour word load: "4278190335" and "-16776961"
    // end as the same 32 bits, 0xFF0000FF. Unparsable text gives 0.
    const int64_t v = OVParseInt64(text, &ok);
    // Values wrap like a 32-bit store would (colour words are stored signed).
    return ok ? static_cast<int>(static_cast<unsigned int>(v)) : 0;
}

bool hasAttr(xmlNode* node, const char* name)
{
    return node && xmlHasProp(node, BAD_CAST name) != nullptr;
}

std::string attrText(xmlNode* node, const char* name, bool* found)
{
    if (found)
        *found = false;
    if (!node)
        return {};
    xmlChar* v = xmlGetProp(node, BAD_CAST name);
    if (!v)
        return {};
    bool repaired = false;
    std::string s = OVUtf8MakeValid(reinterpret_cast<const char*>(v), &repaired);
    // xmlGetProp hands out an allocated string, so it is freed as soon as s holds its own copy.
    xmlFree(v);
    if (repaired)
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: edit order attribute %s is not valid UTF-8; invalid bytes replaced.", name);
    if (found)
        *found = true;
    return s;
}

double attrDouble(xmlNode* node, const char* name, double fallback)
{
    bool found = false;
    const std::string s = attrText(node, name, &found);
    return found ? parseDouble(s.c_str()) : fallback;
}

int attrInt(xmlNode* node, const char* name, int fallback)
{
    bool found = false;
    const std::string s = attrText(node, name, &found);
    return found ? parseInt(s.c_str()) : fallback;
}

void setAttr(xmlNode* node, const char* name, const std::string& value)
{
    xmlSetProp(node, BAD_CAST name, BAD_CAST value.c_str());
}

bool nameIs(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name
        && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

} // namespace retouvo
