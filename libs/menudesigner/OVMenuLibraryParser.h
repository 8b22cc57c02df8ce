#pragma once
// Value formats of the menu library files and the menu document, and the
// reader they are read with. Attribute values are plain strings:
//   rectangle  "x, y, w, h,"                (every number followed by a comma)
//   font       "family, 0xAARRGGBB, size, style,"
//   flag       "true" is true, anything else false
// plus the words of aspects, button types and categories.
#include "PallenorExport.h"

#include "OVCoreLib/COVFont.h"
#include "OVCoreLib/OVGeometry.h"

#include <libxml/xmlreader.h>

#include <cstddef>
#include <functional>
#include <string>

// The value a rectangle field holds until a number is stored into it.
constexpr double kMenuRectMarker = -0.0000001;

namespace menulib {

// Sets x, y, w, h to the marker, then stores the number before each comma into
// the first of them still holding the marker. A token keeps its first 9
// characters; text after the last comma is ignored.
PALLENOR_EXPORT void parserStrToDouble(const char* text, double* x, double* y, double* w, double* h);
PALLENOR_EXPORT COVRectEx parseRect(const char* text);
// Menu pages are a few hundred points across: a rectangle reaching this far,
// or holding a number that is not finite, is no place on one.
constexpr double kMenuFarAway = 1 << 20;
PALLENOR_EXPORT bool rectAllowed(const COVRectEx& rect);
// parseRect that refuses, with a log line naming the text, a rectangle
// rectAllowed does not allow; *rect is then left as it was.
PALLENOR_EXPORT bool readRect(const char* text, COVRectEx* rect);
// The same token scan, each token copied as text into the first of the four
// buffers (size bytes each, zeroed by the caller) that is still empty; a token
// keeps at most size - 1 bytes, cut on a character boundary.
PALLENOR_EXPORT void parserStrToStr(const char* text, char* s1, char* s2, char* s3, char* s4, size_t size);
PALLENOR_EXPORT COVFont parseFont(const char* text);
// atoi rules: unparsable text gives 0.
PALLENOR_EXPORT int parseInt(const char* text);
PALLENOR_EXPORT bool parseFlag(const char* text);
// "16x9" is 16:9, anything else 4:3.
PALLENOR_EXPORT OVPixAspect parseTemplateAspect(const char* text);
// "OVPix_Aspect_4x3" / "OVPix_Aspect_16x9"; another word keeps current.
PALLENOR_EXPORT OVPixAspect parseBackgroundAspect(const char* text, OVPixAspect current);
PALLENOR_EXPORT OVMenuButtonType parseButtonType(const char* text, OVMenuButtonType current);
PALLENOR_EXPORT const char* buttonTypeWord(OVMenuButtonType type);
// "Classic" 1, "Scenery" 2, "Abstract" 3, "Cartoon" 4, "Customs" 5; another word keeps current.
PALLENOR_EXPORT unsigned char parseCategory(const char* text, unsigned char current);
PALLENOR_EXPORT const char* categoryWord(unsigned char category);

// A streaming reader over a file or memory with no network, no entity
// substitution and no DTD loading; parser messages go to the log. Null on failure.
PALLENOR_EXPORT xmlTextReaderPtr openFile(const std::string& path);
PALLENOR_EXPORT xmlTextReaderPtr openMemory(const std::string& xml);

// Moves to the next element that carries attributes. False at the end of the
// document or on a read error.
PALLENOR_EXPORT bool nextElementWithAttributes(xmlTextReaderPtr reader);
PALLENOR_EXPORT bool elementIs(xmlTextReaderPtr reader, const char* name);
// Visits the current element's attributes in document order, then moves the
// reader back to the element.
PALLENOR_EXPORT void forEachAttribute(xmlTextReaderPtr reader,
                                      const std::function<void(const char* name, const char* value)>& visit);

} // namespace menulib
