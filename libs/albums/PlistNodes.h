#pragma once
// Small walkers over the tree of an XML property list, shared by the photo
// table and the album reader. Internal to Albumeta.
#include <libxml/tree.h>

#include <cstddef>
#include <optional>
#include <string>

namespace albumeta {

// Longest text kept from one element; longer values count as absent, so a
// hostile index cannot make us hold arbitrarily large names or paths.
constexpr size_t kMaxTextBytes = 4096;

// True for an element node called name.
bool isElement(const xmlNode* node, const char* name);

// The first following sibling element called name; null when none.
xmlNodePtr nextElement(xmlNodePtr node, const char* name);

// Text of an element from its own text and CDATA children only. Entity
// references are not followed, so nothing is expanded. Empty optional when
// the text is longer than kMaxTextBytes.
std::optional<std::string> elementText(const xmlNode* node);

// The first child "key" element of dict whose text is text.
xmlNodePtr childKey(xmlNodePtr dict, const char* text);

// True when node and each of its ancestors is the last element child of its
// parent. In a document cut short these are exactly the elements that may have
// lost their end (and part of their content), so they are not trusted.
bool onOpenTail(const xmlNode* node);

// The text of the first sibling element called valueName after the key
// called key in dict ("AlbumName" -> the next <string>).
std::optional<std::string> valueForKey(xmlNodePtr dict, const char* key, const char* valueName);

} // namespace albumeta
