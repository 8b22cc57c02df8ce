#include "OVCoreLib/OVUtf8.h"

#include <cstdint>

namespace {

// Length of the valid sequence starting at text[i], or 0 when none starts
// there; *bad gets the length of the maximal invalid subpart to replace.
size_t validSequenceAt(std::string_view text, size_t i, size_t* bad)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    *bad = 1;
    if (b0 < 0x80)
        return 1;
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        else if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (i + k >= text.size())
            return 0;
        const unsigned char b = byte(i + k);
        const unsigned char l = k == 1 ? lo : 0x80;
        const unsigned char h = k == 1 ? hi : 0xBF;
        if (b < l || b > h)
            return 0;
        *bad = k + 1;
    }
    return need + 1;
}

} // namespace

std::string OVUtf8MakeValid(std::string_view text, bool* changed)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    bool replaced = false;
    size_t i = 0;
    while (i < text.size()) {
        size_t bad = 1;
        const size_t n = validSequenceAt(text, i, &bad);
        if (n) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement, 3);
            replaced = true;
            i += bad;
        }
    }
    if (changed)
        *changed = replaced;
    return out;
}

bool OVUtf8IsValid(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t bad = 1;
        const size_t n = validSequenceAt(text, i, &bad);
        if (!n)
            return false;
        i += n;
    }
    return true;
}

std::string OVUtf8Cut(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t i = 0;
    while (i < text.size()) {
        size_t bad = 1;
        size_t n = validSequenceAt(text, i, &bad);
        if (!n)
            n = 1;
        if (i + n > maxBytes)
            break;
        i += n;
    }
    return std::string(text.substr(0, i));
}
