#include "RetouvoXmlUtil.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace retouvo {

std::string formatDouble(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (res.ec != std::errc())
        return "0.000000";
    return std::string(buf, res.ptr);
}

std::string formatInt(int value)
{
    return std::to_string(value);
}

double parseDouble(const char* text)
{
    if (!text)
        return 0.0;
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    double v = 0.0;
    auto res = std::from_chars(text, text + std::strlen(text), v);
    if (res.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return v;
}

int parseInt(const char* text)
{
    if (!text)
        return 0;
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    long long v = 0;
    auto res = std::from_chars(text, text + std::strlen(text), v);
    if (res.ec != std::errc())
        return 0;
    // Out-of-range values wrap like a 32-bit store would (colour words are stored signed).
    return static_cast<int>(static_cast<unsigned int>(v));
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
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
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
