/*
 * Turns the text of menu library files into values and steps an XML reader through their elements.
 * A caller opens a reader from a file or from memory, calls nextElementWithAttributes until it
 * returns false, tests the element with elementIs and collects its values with forEachAttribute.
 * The parse functions then convert single attribute strings: comma-terminated lists for rectangles
 * and fonts, fixed words for types, categories and aspects. No state is kept between calls apart
 * from the reader's own position.
 */
#include "OVMenuLibraryParser.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVNumberText.h"
#include "OVCoreLib/OVUtf8.h"
#include "OVCoreLib/OVXmlRead.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace menulib {

namespace {

// Calls store(token) for every comma-terminated token of text.
template <typename Store>
void scanTokens(const char* text, Store&& store)
{
    if (!text)
        return;
    // Text after the last comma is never passed on: "1,2,3,4," gives four tokens, but "1,2,3,4"
    // only three. A token points into text without a terminating zero, so store has to copy it
    // before using C string functions.
    const char* start = text;
    for (const char* p = text; *p; ++p) {
        if (*p != ',')
            continue;
        store(std::string_view(start, static_cast<size_t>(p - start)));
        start = p + 1;
    }
}

struct WordValue {
    const char* word;
    int value;
};

constexpr WordValue kButtonTypes[] = {
    {"OVMenuButton_None", OV_MENU_BUTTON_NONE},
    {"OVMenuButton_Previous", OV_MENU_BUTTON_PREVIOUS},
    {"OVMenuButton_Play", OV_MENU_BUTTON_PLAY},
    {"OVMenuButton_Next", OV_MENU_BUTTON_NEXT},
};

constexpr WordValue kCategories[] = {
    {"Classic", 1}, {"Scenery", 2}, {"Abstract", 3}, {"Cartoon", 4}, {"Customs", 5},
};

template <size_t N>
int lookup(const WordValue (&table)[N], const char* text, int current)
{
    // Null text and unknown words both fall through to current, so the caller's value survives
    // them.
    for (const WordValue& e : table)
        if (text && std::strcmp(text, e.word) == 0)
            return e.value;
    return current;
}

template <size_t N>
const char* wordOf(const WordValue (&table)[N], int value)
{
    for (const WordValue& e : table)
        if (e.value == value)
            return e.word;
    return nullptr;
}

void logParserMessage(void*, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator)
{
    const int line = locator ? xmlTextReaderLocatorLineNumber(locator) : 0;
    const bool error = severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR;
    COVObject::LogMessage(error ? OV_LOG_ERROR : OV_LOG_WARNING, "Menu file line %d: %s", line, message ? message : "");
}

// No network; entities stay references and no DTD is loaded (the options that
// would allow either are left out on purpose).
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

xmlTextReaderPtr withHandler(xmlTextReaderPtr reader)
{
    // A null reader, from a source that could not be opened, passes through for the caller to
    // test.
    if (reader)
        xmlTextReaderSetErrorHandler(reader, logParserMessage, nullptr);
    return reader;
}

} // namespace

void parserStrToDouble(const char* text, double* x, double* y, double* w, double* h)
{
    // The marker means "not filled yet": each token goes to the first field that still holds it,
    // and tokens after the fourth are dropped. "10,20,300," sets x, y and w and leaves h at the
    // marker.
    double* fields[4] = {x, y, w, h};
    for (double* f : fields)
        *f = kMenuRectMarker;
    scanTokens(text, [&](std::string_view token) {
        char buffer[10] = {0};
        // At most 9 characters are taken, and the zeroed tenth byte ends the string: "123.456789"
        // is read as 123.45678.
        std::memcpy(buffer, token.data(), std::min(token.size(), sizeof buffer - 1));
        const double value = OVParseDouble(buffer);
        for (double* f : fields)
            if (*f == kMenuRectMarker) {
                *f = value;
                break;
            }
    });
}

COVRectEx parseRect(const char* text)
{
    COVRectEx r;
    parserStrToDouble(text, &r.x, &r.y, &r.w, &r.h);
    return r;
}

// The finite test is needed beside the range test because a comparison with NaN is false, so NaN
// would pass the range test alone. Negative coordinates are allowed down to -kMenuFarAway.
bool rectAllowed(const COVRectEx& rect)
{
    // Checked as numbers before any becomes an integer on the way to a page or a disc.
    for (double v : {rect.x, rect.y, rect.w, rect.h})
        if (!std::isfinite(v) || std::fabs(v) > kMenuFarAway)
            return false;
    return true;
}

bool readRect(const char* text, COVRectEx* rect)
{
    // The result is parsed into a local and stored only once accepted, so a refused rectangle
    // leaves the caller's value as it was.
    const COVRectEx r = parseRect(text);
    if (!rectAllowed(r)) {
        COVObject::LogMessage(OV_LOG_ERROR, "Menu file: rectangle \"%.64s\" lies outside any menu page; refused.",
                              text ? text : "");
        return false;
    }
    *rect = r;
    return true;
}

void parserStrToStr(const char* text, char* s1, char* s2, char* s3, char* s4, size_t size)
{
    // A field counts as free while its first byte is zero, so callers must pass zeroed buffers,
    // each of at least size bytes. An empty token leaves its field free, and the next token then
    // lands there.
    char* fields[4] = {s1, s2, s3, s4};
    scanTokens(text, [&](std::string_view token) {
        for (char* f : fields)
            if (f[0] == '\0') {
                OVUtf8CopyToField(f, size, token);
                break;
            }
    });
}

COVFont parseFont(const char* text)
{
    // The order is family, hexadecimal colour, size, style: "Arial,ff0000,24,1," gives colour
    // 0xFF0000, size 24 and style 1. Numbers absent from the text stay empty strings and become 0.
    char family[128] = {0}, colour[128] = {0}, size[128] = {0}, style[128] = {0};
    parserStrToStr(text, family, colour, size, style, sizeof family);
    COVFont font;
    font.setName(family);
    font.color = static_cast<unsigned int>(std::strtoul(colour, nullptr, 16));
    font.size = static_cast<unsigned int>(std::atoi(size));
    font.style = static_cast<unsigned int>(std::atoi(style));
    return font;
}

int parseInt(const char* text)
{
    // atoi reads leading digits and stops, so "12px" gives 12 and text without a number gives 0,
    // the same as null.
    return text ? std::atoi(text) : 0;
}

bool parseFlag(const char* text)
{
    // Only the exact lower-case word counts; "True", "1" and null are all false.
    return text && std::strcmp(text, "true") == 0;
}

OVPixAspect parseTemplateAspect(const char* text)
{
    // Anything but exactly "16x9", null included, means 4:3; unlike the background's aspect there
    // is no current value to keep.
    return text && std::strcmp(text, "16x9") == 0 ? OV_PIX_ASPECT_16X9 : OV_PIX_ASPECT_4X3;
}

OVPixAspect parseBackgroundAspect(const char* text, OVPixAspect current)
{
    if (text && std::strcmp(text, "OVPix_Aspect_4x3") == 0)
        return OV_PIX_ASPECT_4X3;
    if (text && std::strcmp(text, "OVPix_Aspect_16x9") == 0)
        return OV_PIX_ASPECT_16X9;
    return current;
}

OVMenuButtonType parseButtonType(const char* text, OVMenuButtonType current)
{
    return lookup(kButtonTypes, text, current);
}

const char* buttonTypeWord(OVMenuButtonType type)
{
    return wordOf(kButtonTypes, type);
}

unsigned char parseCategory(const char* text, unsigned char current)
{
    // The cast loses nothing: the result is either a table value from 1 to 5 or current, itself an
    // unsigned char.
    return static_cast<unsigned char>(lookup(kCategories, text, current));
}

const char* categoryWord(unsigned char category)
{
    return wordOf(kCategories, category);
}

xmlTextReaderPtr openFile(const std::string& path)
{
    // The caller owns the returned reader and releases it with xmlFreeTextReader.
    return withHandler(xmlReaderForFile(path.c_str(), nullptr, kReaderOptions));
}

xmlTextReaderPtr openMemory(const std::string& xml)
{
    return withHandler(
        xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kReaderOptions));
}

bool nextElementWithAttributes(xmlTextReaderPtr reader)
{
    // Moves forward only, in document order, and passes over text, comments and elements without
    // attributes. False covers the end of the document, a parse error and a refused document
    // alike.
    while (xmlTextReaderRead(reader) == 1) {
        // The document type comes before any element: a library that declares
        // entities is refused whole, as every other stored document is.
        if (OVXmlReaderAtEntityDeclarations(reader)) {
            const xmlNode* node = xmlTextReaderCurrentNode(reader);
            // A document read from memory may have no URL; the log line then carries an empty
            // name.
            const xmlDocPtr doc = node ? node->doc : nullptr;
            COVObject::LogMessage(OV_LOG_ERROR, "Menu library %s declares entities; such a document is not loaded.",
                                  doc && doc->URL ? reinterpret_cast<const char*>(doc->URL) : "");
            return false;
        }
        // The node type is tested as well because a closing tag still reports its element's
        // attributes, and the element would otherwise be returned twice.
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT && xmlTextReaderHasAttributes(reader) == 1)
            return true;
    }
    return false;
}

bool elementIs(xmlTextReaderPtr reader, const char* name)
{
    const xmlChar* current = xmlTextReaderConstName(reader);
    return current && std::strcmp(reinterpret_cast<const char*>(current), name) == 0;
}

void forEachAttribute(xmlTextReaderPtr reader, const std::function<void(const char*, const char*)>& visit)
{
    if (xmlTextReaderMoveToFirstAttribute(reader) != 1)
        return;
    // The strings belong to the reader, so visit must copy what it wants to keep, and it must not
    // move the reader, since the loop goes on from the current attribute.
    do {
        const xmlChar* name = xmlTextReaderConstName(reader);
        const xmlChar* value = xmlTextReaderConstValue(reader);
        visit(reinterpret_cast<const char*>(name ? name : BAD_CAST ""),
              reinterpret_cast<const char*>(value ? value : BAD_CAST ""));
    } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
    // Steps back from the last attribute to its element; without this, a later elementIs would
    // compare the attribute's name.
    xmlTextReaderMoveToElement(reader);
}

} // namespace menulib
