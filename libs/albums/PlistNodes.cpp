/*
 * Walks property list dictionaries, which are flat rows of siblings with each key element followed
 * by its value. A lookup runs from childKey to nextElement to elementText, and valueForKey joins
 * the three. Each step accepts a null node, so a missing dictionary or key needs no test by the
 * caller.
 */
#include "PlistNodes.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVUtf8.h"

#include <cstring>

namespace albumeta {

bool isElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name
        && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

xmlNodePtr nextElement(xmlNodePtr node, const char* name)
{
    if (!node)
        return nullptr;
    for (xmlNodePtr n = node->next; n; n = n->next) {
        if (isElement(n, name))
            return n;
    }
    return nullptr;
}

std::optional<std::string> elementText(const xmlNode* node)
{
    std::string text;
    // A null node gives empty text, not an empty optional, so valueForKey tests for null itself.
    if (!node)
        return text;
    for (const xmlNode* n = node->children; n; n = n->next) {
        if ((n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE) || !n->content)
            continue;
        const size_t len = std::strlen(reinterpret_cast<const char*>(n->content));
        // The limit applies to the sum of the pieces: 4000 bytes of text and 97 of CDATA make
        // 4097, so there is no value.
        if (text.size() + len > kMaxTextBytes)
            return std::nullopt;
        text.append(reinterpret_cast<const char*>(n->content), len);
    }
    bool repaired = false;
    text = OVUtf8MakeValid(text, &repaired);
    if (repaired)
        COVObject::LogMessage(OV_LOG_WARNING, "(Albumeta) index text is not valid UTF-8; invalid bytes replaced");
    return text;
}

bool onOpenTail(const xmlNode* node)
{
    // Climbs until the parent is no element, as at the document node. Text after a node does not
    // count as a follower.
    for (const xmlNode* n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (const xmlNode* after = n->next; after; after = after->next)
            if (after->type == XML_ELEMENT_NODE)
                return false;
    }
    return node != nullptr;
}

xmlNodePtr childKey(xmlNodePtr dict, const char* text)
{
    if (!dict)
        return nullptr;
    for (xmlNodePtr n = dict->children; n; n = n->next) {
        if (!isElement(n, "key"))
            continue;
        const std::optional<std::string> keyText = elementText(n);
        if (keyText && *keyText == text)
            return n;
    }
    return nullptr;
}

std::optional<std::string> valueForKey(xmlNodePtr dict, const char* key, const char* valueName)
{
    xmlNodePtr value = nextElement(childKey(dict, key), valueName);
    if (!value)
        return std::nullopt;
    return elementText(value);
}

} // namespace albumeta
