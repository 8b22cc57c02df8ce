#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lvxml {

bool nameIs(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

bool has(xmlNode* node, const char* name)
{
    return node && xmlHasProp(node, BAD_CAST name) != nullptr;
}

std::string text(xmlNode* node, const char* name, bool* found)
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

void set(xmlNode* node, const char* name, const std::string& value)
{
    xmlSetProp(node, BAD_CAST name, BAD_CAST value.c_str());
}

std::string fromInt(int64_t v)
{
    return std::to_string(v);
}

std::string fromDouble(double v)
{
    if (!std::isfinite(v))
        v = 0.0;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

static const char* skipSpace(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+')
        ++p;
    return p;
}

int64_t toInt(const std::string& s)
{
    const char* p = skipSpace(s.c_str());
    int64_t v = 0;
    auto r = std::from_chars(p, p + std::strlen(p), v);
    if (r.ec == std::errc::result_out_of_range)
        return *p == '-' ? INT64_MIN : INT64_MAX;
    return r.ec == std::errc() ? v : 0;
}

double toDouble(const std::string& s)
{
    const char* p = skipSpace(s.c_str());
    double v = 0.0;
    auto r = std::from_chars(p, p + std::strlen(p), v);
    return (r.ec == std::errc() && std::isfinite(v)) ? v : 0.0;
}

xmlNode* firstChild(xmlNode* node, const char* name)
{
    if (!node)
        return nullptr;
    for (xmlNode* c = node->children; c; c = c->next)
        if (nameIs(c, name))
            return c;
    return nullptr;
}

xmlDocPtr readFile(const char* path)
{
    return xmlReadFile(path, "UTF-8", XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

bool saveFileAtomically(xmlDocPtr doc, const std::string& path)
{
    if (!doc || path.empty())
        return false;
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &mem, &size);
    if (!mem || size <= 0) {
        if (mem)
            xmlFree(mem);
        return false;
    }
    const bool ok = COVFileManager::WriteFileAtomically(path.c_str(), mem, static_cast<size_t>(size));
    xmlFree(mem);
    return ok;
}

std::string boundedUtf8(const std::string& s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

} // namespace lvxml
