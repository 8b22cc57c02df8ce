#include "CatalogueReader.h"

#include "OVCoreLib/COVObject.h"

#include <cstdlib>
#include <cstring>

namespace profilor {

namespace {

void logParserMessage(void*, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator)
{
    const int line = locator ? xmlTextReaderLocatorLineNumber(locator) : 0;
    const bool error = severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR;
    COVObject::LogMessage(error ? 1 : 2, "Format catalogue line %d: %s", line, message ? message : "");
}

bool nameIs(xmlTextReaderPtr reader, const char* name)
{
    const xmlChar* current = xmlTextReaderConstName(reader);
    return current && xmlStrcasecmp(current, reinterpret_cast<const xmlChar*>(name)) == 0;
}

} // namespace

xmlTextReaderPtr openReader(const char* path)
{
    xmlTextReaderPtr reader = xmlReaderForFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (reader)
        xmlTextReaderSetErrorHandler(reader, logParserMessage, nullptr);
    return reader;
}

bool isStartElement(xmlTextReaderPtr reader, const char* name)
{
    return xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT && nameIs(reader, name);
}

bool isEndElement(xmlTextReaderPtr reader, const char* name)
{
    return xmlTextReaderNodeType(reader) == XML_READER_TYPE_END_ELEMENT && nameIs(reader, name);
}

std::optional<std::string> attribute(xmlTextReaderPtr reader, const char* name)
{
    xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::optional<std::string> elementText(xmlTextReaderPtr reader)
{
    if (xmlTextReaderIsEmptyElement(reader) == 1)
        return std::nullopt;
    xmlChar* value = xmlTextReaderReadString(reader);
    if (!value)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    if (text.empty())
        return std::nullopt;
    return text;
}

long parseNumber(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 0);
}

unsigned parseUnsigned(const std::string& text)
{
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0));
}

} // namespace profilor
