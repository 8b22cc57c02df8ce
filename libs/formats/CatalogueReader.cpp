/*
 * Wraps libxml2's streaming reader so that catalogue code works with std::string and optional
 * values, not raw xmlChar buffers. Attribute and element text passes through validText, which
 * repairs it and frees libxml2's copy. The node tests and value getters look only at the node the
 * reader stands on; none of them moves it, so the caller does the reading and picks the moment to
 * ask.
 */
#include "CatalogueReader.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVXmlRead.h"
#include "OVCoreLib/OVUtf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace profilor {

namespace {

void logParserMessage(void*, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator)
{
    const int line = locator ? xmlTextReaderLocatorLineNumber(locator) : 0;
    const bool error = severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR;
    const OVLogLevel level = error ? OV_LOG_ERROR : OV_LOG_WARNING;
    COVObject::LogMessage(level, "Format catalogue line %d: %s", line, message ? message : "");
}

// Frees value; invalid UTF-8 becomes U+FFFD, with a log line.
std::string validText(xmlChar* value, const char* what)
{
    bool repaired = false;
    std::string text = OVUtf8MakeValid(reinterpret_cast<const char*>(value), &repaired);
    // Freed only now, because text is made from these bytes.
    xmlFree(value);
    if (repaired)
        COVObject::LogMessage(OV_LOG_WARNING, "Format catalogue: %s is not valid UTF-8; invalid bytes replaced.", what);
    return text;
}

bool nameIs(xmlTextReaderPtr reader, const char* name)
{
    // This string belongs to the reader and must not be freed; it is null when there is no current
    // node.
    const xmlChar* current = xmlTextReaderConstName(reader);
    return current && xmlStrcasecmp(current, reinterpret_cast<const xmlChar*>(name)) == 0;
}

} // namespace

xmlTextReaderPtr openReader(const char* path)
{
    xmlTextReaderPtr reader = xmlReaderForFile(path, nullptr, OVXmlSafeOptions(XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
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

// A self-closing element never gets an end tag, so it counts as complete on its start tag; any
// other counts only once the reader stands on its end tag.
bool elementComplete(xmlTextReaderPtr reader, const char* name)
{
    // After a failed read the reader may still stand on a node it read before.
    const int state = xmlTextReaderReadState(reader);
    if (state == XML_TEXTREADER_MODE_ERROR)
        return false;
    return isEndElement(reader, name) || (isStartElement(reader, name) && xmlTextReaderIsEmptyElement(reader) == 1);
}

std::optional<std::string> attribute(xmlTextReaderPtr reader, const char* name)
{
    xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return std::nullopt;
    std::string text = validText(value, name);
    return text;
}

std::optional<std::string> elementText(xmlTextReaderPtr reader)
{
    if (xmlTextReaderIsEmptyElement(reader) == 1)
        return std::nullopt;
    xmlChar* value = xmlTextReaderReadString(reader);
    if (!value)
        return std::nullopt;
    std::string text = validText(value, "element text");
    if (text.empty())
        return std::nullopt;
    return text;
}

// Stops at the first character that does not fit: "0x1F" gives 31, "010" gives 8 and "12abc" gives
// 12.
long parseNumber(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 0);
}

std::optional<int> parseInt(const std::string& text)
{
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
    // good number. Text without digits still gives 0, not nullopt.
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 0);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return static_cast<int>(v);
}

unsigned parseUnsigned(const std::string& text)
{
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0));
}

} // namespace profilor
