#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/OVNumberText.h"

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
    return OVFormatFixed(v);
}

int64_t toInt(const std::string& s)
{
    return OVParseInt64(s.c_str());
}

double toDouble(const std::string& s)
{
    return OVParseDouble(s.c_str());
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

} // namespace lvxml
