/*
 * Cuts, copies, checks and repairs UTF-8 text by its bytes. Cutting only steps back over
 * continuation bytes, so it relies on well-formed input to end on a character boundary. Checking
 * and repairing instead walk the text through one strict decoder, which gives the length of each
 * sequence or zero.
 */
#include "OVCoreLib/OVUtf8.h"

#include <algorithm>
#include <cstring>

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence at text[i], or 0 when none starts there.
size_t sequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90; // overlong
        else if (c == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // This must come before the reads below, as indexing a string_view checks no bounds. E2 82 at
    // the end of the text wants three bytes, has two, and is refused.
    if (i + n > text.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (!isContinuation(byte(i + k)))
            return 0;
    return n;
}

} // namespace

size_t OVUtf8CutLength(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // The byte at cut is the first one left out. For 61 C3 A9 and a limit of 2 that is A9, a
    // continuation byte, so the cut moves back to 1 and drops the whole character.
    size_t cut = maxBytes;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return cut;
}

std::string OVUtf8Cut(std::string_view text, size_t maxBytes)
{
    return std::string(text.substr(0, OVUtf8CutLength(text, maxBytes)));
}

bool OVUtf8CopyToField(char* field, size_t fieldSize, std::string_view text)
{
    if (!field || fieldSize == 0)
        return text.empty();
    // One byte is held back, so the zero fill below leaves at least one terminator.
    const size_t n = OVUtf8CutLength(text, fieldSize - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, fieldSize - n);
    return n == text.size();
}

bool OVUtf8IsValid(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequenceLength(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string OVUtf8MakeValid(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequenceLength(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so the next may start a sequence: E2 82 41 becomes two
            // replacement characters and then A.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}
