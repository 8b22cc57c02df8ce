#pragma once
// Small helpers over libxml2's streaming reader for the catalogue classes.
// Element names compare without regard to case, attribute names exactly.
#include "OVCoreLib/OVUtf8.h"

#include <libxml/xmlreader.h>

#include <cstddef>
#include <optional>
#include <string>

namespace profilor {

// Opens path with no network access, no entity expansion and no DTD
// loading; parser messages go to the log, not to stderr. Null on failure.
xmlTextReaderPtr openReader(const char* path);

bool isStartElement(xmlTextReaderPtr reader, const char* name);
bool isEndElement(xmlTextReaderPtr reader, const char* name);
std::optional<std::string> attribute(xmlTextReaderPtr reader, const char* name);
// Text content of the current element; nullopt when it has none.
std::optional<std::string> elementText(xmlTextReaderPtr reader);

// Integers with base detection (0x hex, leading 0 octal); 0 for no number.
long parseNumber(const std::string& text);
unsigned parseUnsigned(const std::string& text);


// Visits every node after the current start tag up to its end tag, or to the
// end of the document. A self-closing element has no content: nothing is
// visited and the reader stays put.
template <typename Visit>
void forEachInside(xmlTextReaderPtr reader, Visit&& visit)
{
    if (xmlTextReaderIsEmptyElement(reader) == 1)
        return;
    const int depth = xmlTextReaderDepth(reader);
    while (xmlTextReaderRead(reader) == 1) {
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader) == depth)
            return;
        visit();
    }
}

} // namespace profilor
