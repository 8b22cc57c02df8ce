#pragma once
// UTF-8 text from files and for fixed-size fields: repair and cutting that
// never leave a broken sequence behind.
#include "OVCoreExport.h"

#include <cstddef>
#include <string>
#include <string_view>

// The text with every invalid sequence (stray continuation bytes, cut or
// overlong sequences, surrogates, code points above U+10FFFF) replaced by
// U+FFFD, one replacement per maximal invalid subpart as Unicode recommends.
// changed, when given, tells whether anything was replaced.
OVCORE_EXPORT std::string OVUtf8MakeValid(std::string_view text, bool* changed = nullptr);

// True when text is valid UTF-8 as OVUtf8MakeValid judges it.
OVCORE_EXPORT bool OVUtf8IsValid(std::string_view text);

// At most maxBytes of text, cut before a character that would not fit whole.
// Valid input gives valid output; invalid bytes count as one character each.
OVCORE_EXPORT std::string OVUtf8Cut(std::string_view text, size_t maxBytes);
