#pragma once
// Reads a JPEG's EXIF block (a TIFF structure) in its own byte order, every
// read bounds-checked: the block is outside input.
#include <cstddef>

struct LVExifBlock {
    const unsigned char* data;
    size_t size;
    bool little;

    bool u16(size_t at, unsigned* v) const
    {
        if (at + 2 > size)
            return false;
        *v = little ? data[at] | (data[at + 1] << 8) : (data[at] << 8) | data[at + 1];
        return true;
    }
    bool u32(size_t at, unsigned* v) const
    {
        if (at + 4 > size)
            return false;
        const unsigned a = data[at], b = data[at + 1], c = data[at + 2], d = data[at + 3];
        *v = little ? a | (b << 8) | (c << 16) | (d << 24) : (a << 24) | (b << 16) | (c << 8) | d;
        return true;
    }
    // Where the entry of tag sits in the directory at `at`; 0 when absent.
    size_t entry(size_t at, unsigned wanted) const
    {
        unsigned count = 0;
        if (!u16(at, &count) || count > 512)
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            const size_t e = at + 2 + 12 * i;
            unsigned t = 0;
            if (!u16(e, &t) || e + 12 > size)
                return 0;
            if (t == wanted)
                return e;
        }
        return 0;
    }
    // The value of tag in the directory at `at` (SHORT or LONG); false when absent.
    bool tag(size_t at, unsigned wanted, unsigned* value, unsigned* next) const
    {
        unsigned count = 0;
        if (!u16(at, &count) || count > 512)
            return false;
        bool found = false;
        for (unsigned i = 0; i < count; ++i) {
            const size_t e = at + 2 + 12 * i;
            unsigned t = 0, type = 0;
            if (!u16(e, &t) || !u16(e + 2, &type))
                return false;
            if (t == wanted)
                found = type == 3 ? u16(e + 8, value) : u32(e + 8, value);
        }
        if (next && !u32(at + 2 + 12 * count, next))
            *next = 0;
        return found;
    }
};
