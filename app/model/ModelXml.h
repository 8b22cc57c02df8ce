#pragma once
// Attribute helpers for the model's XML: numbers always in the C locale.
#include "OVCoreLib/OVUtf8.h"

#include <libxml/tree.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

namespace lvxml {

bool nameIs(const xmlNode* node, const char* name);
bool has(xmlNode* node, const char* name);
// The attribute's value, made valid UTF-8 (invalid bytes become U+FFFD, with
// a log line).
std::string text(xmlNode* node, const char* name, bool* found = nullptr);
void set(xmlNode* node, const char* name, const std::string& value);
std::string fromInt(int64_t v);
std::string fromDouble(double v); // six decimals
// atoll/atof semantics: unparsable gives 0.
int64_t toInt(const std::string& s);
double toDouble(const std::string& s);
// First element child of node with that name, or null.
xmlNode* firstChild(xmlNode* node, const char* name);
// Parses a file without network access, entity expansion or DTD loading;
// a document declaring entities is refused (null). what names it in the log.
// wellFormed (optional): false when the parser had to recover from damage.
// stop (optional) ends the parse at its next element (null).
xmlDocPtr readFile(const char* path, const char* what = "document", bool* wellFormed = nullptr,
                   const std::atomic<bool>* stop = nullptr);
// Writes doc to path atomically; false (old file intact) on any failure,
// with reason (optional) set to why in a user's words: the system's own
// ("No space left on device") when the file system refused it.
bool saveFileAtomically(xmlDocPtr doc, const std::string& path, std::string* reason = nullptr);
// The same in two steps, the first on any thread: the file's bytes (path
// only names it in the log), then their atomic write.
bool fileBytes(xmlDocPtr doc, const std::string& path, std::string* bytes, std::string* reason = nullptr);
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* reason = nullptr);
// Whether XML 1.0 can hold this text (valid UTF-8 with no control character
// but tab, line feed and carriage return): what a document cannot hold is
// written raw and makes it ill-formed.
bool canHold(const std::string& utf8);
// The same for text typed or pasted into the program: also no lone
// surrogate, which UTF-8 cannot carry (it would be stored as another
// character).
bool canHold(const QString& text);
// The system's words for an errno value ("Permission denied").
std::string systemReason(int error);

} // namespace lvxml
