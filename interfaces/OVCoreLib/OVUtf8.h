#pragma once
// UTF-8 text in fixed-size fields and from outside files: cuts that never split
// a character, and repair of byte sequences that are not UTF-8.
#include "OVCoreExport.h"

#include <cstddef>
#include <string>
#include <string_view>

// Length of the longest prefix of text that is at most maxBytes long and does
// not end inside a multi-byte character.
OVCORE_EXPORT size_t OVUtf8CutLength(std::string_view text, size_t maxBytes);
// The text cut to at most maxBytes on a character boundary.
OVCORE_EXPORT std::string OVUtf8Cut(std::string_view text, size_t maxBytes);
// Copies text into a field of fieldSize bytes, cut on a character boundary and
// always terminated; the rest of the field is zeroed. True when all of it fitted.
OVCORE_EXPORT bool OVUtf8CopyToField(char* field, size_t fieldSize, std::string_view text);
// True when text is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
OVCORE_EXPORT bool OVUtf8IsValid(std::string_view text);
// The text with every byte that does not start a well-formed sequence replaced
// by U+FFFD; valid text comes back unchanged.
OVCORE_EXPORT std::string OVUtf8MakeValid(std::string_view text);

// The same cut under the name the disc burner and the image writer use.
inline std::string OVCutUtf8(const std::string& text, size_t maxBytes)
{
    return OVUtf8Cut(text, maxBytes);
}
