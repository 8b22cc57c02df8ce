#pragma once
// The one way stored XML is parsed: no network, no DTD loading, no entity
// substitution, and a document whose DTD declares entities is refused, since
// none of our files needs one and expanding them is how a small file takes
// gigabytes (a clear log line, the document not loaded, as a malformed one).
#include "OVCoreExport.h"

#include <atomic>

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

// options: extra libxml2 parser options (XML_PARSE_RECOVER, quiet flags);
// network access, DTD loading and entity substitution are always off. Null
// when the file cannot be read, is not XML or declares entities. what names
// the document in the log ("project document", ...).
// wellFormed (optional) tells whether the document needed no recovery.
// stop (optional) is looked at on every element: once raised the parse ends
// there and null is returned.
OVCORE_EXPORT xmlDocPtr OVXmlReadFile(const char* path, int options, const char* what, bool* wellFormed = nullptr,
                                      const std::atomic<bool>* stop = nullptr);
OVCORE_EXPORT xmlDocPtr OVXmlReadMemory(const char* data, int size, int options, const char* what,
                                        bool* wellFormed = nullptr);
// The option set above, for libxml2's streaming reader.
OVCORE_EXPORT int OVXmlSafeOptions(int options);
// True when doc's DTD declares general or parameter entities.
OVCORE_EXPORT bool OVXmlDeclaresEntities(xmlDocPtr doc);
// True when the streaming reader stands on a document type whose DTD declares
// entities. The document stays the reader's: taking it through
// xmlTextReaderCurrentDoc would leave it to the caller to free.
OVCORE_EXPORT bool OVXmlReaderAtEntityDeclarations(xmlTextReaderPtr reader);
// First element child of node (white space, comments and processing
// instructions before it are skipped), or null.
OVCORE_EXPORT xmlNode* OVXmlFirstElement(xmlNode* node);
// Next element sibling of node, or null.
OVCORE_EXPORT xmlNode* OVXmlNextElement(xmlNode* node);
