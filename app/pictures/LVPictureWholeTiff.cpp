// The picture check of TIFF: the first directory's strips or tiles, and the
// tables and colour map they are decoded with, lie inside the file; a JPEG
// strip holds its JPEG stream to its end marker.
#include "LVPictureWholeFormats.h"

#include <algorithm>
#include <vector>

namespace {

using W = LVPictureWholeness;

// TIFF's field types by size: BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE,
// UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE.
unsigned typeSize(unsigned type)
{
    // Indexed by the type number itself: slot 0 stands for no type, and numbers from 13 on also
    // give size 0. A field of such a type counts 0 bytes, so it is taken as held inside its entry
    // and adds nothing to the bounds checks.
    static const unsigned kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSizes[type] : 0;
}

// The defaults mean the tag was not in the directory: at 0 with 0 bytes, such a field passes the
// bounds check, and its count of 0 tells the later steps it is absent.
struct Field {
    unsigned type = 0;
    unsigned long count = 0;
    long long at = 0;   // where the values are
    long long bytes = 0;
};

} // namespace

// Reads the directory once, keeping only the fields needed, then checks from the outside in: the
// decoding tables, an old-style JPEG stream, the strip ranges, and last the JPEG data inside the
// strips. The first failure decides the verdict.
LVPictureFileCheck LVWalkTiff(LVPictureReader& r, bool little)
{
    LVPictureFileCheck out;
    out.format = "tiff";
    bool ok = true;
    // Both readers report through the shared ok, so one test after several reads covers them all.
    // Values read before that test must not be relied on.
    auto u16 = [&](long long at) { return little ? r.le16(at, &ok) : r.be16(at, &ok); };
    auto u32 = [&](long long at) { return little ? r.le32(at, &ok) : r.be32(at, &ok); };
    const long long ifd = static_cast<long long>(u32(4));
    const unsigned entries = ok ? u16(ifd) : 0;
    if (!ok) {
        out.state = LVPictureEndOf(r, W::CutOff);
        return out;
    }
    if (entries == 0 || entries > 4096) {
        out.state = W::Damaged;
        return out;
    }
    Field offsets, counts, tables, colourMap, bitsPerSample, jpegAt, jpegLength;
    // Compression 1 is TIFF's default, uncompressed, for a directory without tag 259.
    unsigned long width = 0, height = 0, compression = 1;
    for (unsigned i = 0; i < entries; ++i) {
        // Entries are 12 bytes each after the 2-byte entry count: entry 0 starts at ifd + 2, entry
        // 3 at ifd + 38.
        const long long e = ifd + 2 + 12LL * i;
        const unsigned tag = u16(e), type = u16(e + 2);
        const unsigned long count = u32(e + 4);
        if (!ok) {
            out.state = LVPictureEndOf(r, W::CutOff);
            return out;
        }
        const long long bytes = static_cast<long long>(typeSize(type)) * static_cast<long long>(count);
        // Values of 4 bytes or fewer sit in the entry itself, larger ones at an offset stored
        // there. Two SHORTs (4 bytes) are at e + 8; three (6 bytes) are where the LONG at e + 8
        // points.
        const Field f{type, count, bytes <= 4 ? e + 8 : static_cast<long long>(u32(e + 8)), bytes};
        const bool number = type == 3 || type == 4;
        if ((tag == 256 || tag == 257) && number)
            (tag == 256 ? width : height) = type == 3 ? u16(e + 8) : u32(e + 8);
        if (tag == 259 && number)
            compression = type == 3 ? u16(e + 8) : u32(e + 8);
        // Strips (273) and tiles (324) share one field, as do their byte counts below, so the rest
        // of the walk treats them alike. Requiring SHORT or LONG lets the later reads assume 2 or
        // 4 bytes a value.
        if ((tag == 273 || tag == 324) && number)
            offsets = f;
        if ((tag == 279 || tag == 325) && number)
            counts = f;
        if (tag == 258)
            bitsPerSample = f;
        if (tag == 320)
            colourMap = f;
        if (tag == 347)
            tables = f;
        if ((tag == 513 || tag == 514) && number)
            (tag == 513 ? jpegAt : jpegLength) = f;
    }
    // Clamped before the cast, since a LONG may exceed what QSize's int holds.
    out.declared = QSize(int(std::min<unsigned long>(width, 0x7FFFFFFF)), int(std::min<unsigned long>(height, 0x7FFFFFFF)));
    // The last entry's value is read after the loop's own test, so ok is tested once more.
    if (!ok) {
        out.state = LVPictureEndOf(r, W::CutOff);
        return out;
    }
    // What the strips are decoded with must be there too.
    for (const Field* f : {&tables, &colourMap, &bitsPerSample})
        if (f->at + f->bytes > r.size()) {
            out.state = W::CutOff;
            return out;
        }
    auto one = [&](const Field& f) { return f.type == 3 ? u16(f.at) : u32(f.at); };
    // An old-style JPEG: one JPEG stream where these two say.
    if (compression == 6 && jpegAt.count == 1 && jpegLength.count == 1) {
        const long long at = static_cast<long long>(one(jpegAt)), n = static_cast<long long>(one(jpegLength));
        if (ok && at + n > r.size()) {
            out.state = W::CutOff;
            return out;
        }
        if (ok && n > 0) {
            // Unchecked is no failure here: the walk goes on to the strips.
            const W jpeg = LVJpegStreamWholeness(r, at, n);
            if (jpeg != W::Whole && jpeg != W::Unchecked) {
                out.state = jpeg;
                return out;
            }
        }
    }
    // Without a usable pair of tables there is nothing to measure, so the answer is Unchecked, not
    // Damaged. The limit of 4194304 strips keeps each table read below to 16 MB at most.
    if (!ok || offsets.count == 0 || counts.count != offsets.count || offsets.count > (1UL << 22)) {
        out.state = ok ? W::Unchecked : LVPictureEndOf(r, W::CutOff);
        return out;
    }
    // Loads a whole table with one read, then decodes it in the file's byte order: the bytes 00 00
    // 01 00 are 256 in big-endian and 65536 in little-endian.
    auto values = [&](const Field& a, std::vector<unsigned long>* v) {
        const unsigned size = a.type == 3 ? 2 : 4;
        std::vector<unsigned char> bytes(size_t(a.count) * size);
        if (!r.read(a.at, bytes.data(), bytes.size()))
            return false;
        v->resize(a.count);
        for (size_t i = 0; i < a.count; ++i) {
            const unsigned char* b = bytes.data() + i * size;
            (*v)[i] = size == 2 ? (little ? b[0] | (b[1] << 8) : (b[0] << 8) | b[1])
                                : (little ? (static_cast<unsigned long>(b[3]) << 24) | (unsigned(b[2]) << 16) | (unsigned(b[1]) << 8) | b[0]
                                          : (static_cast<unsigned long>(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3]);
        }
        return true;
    };
    std::vector<unsigned long> where, bytes;
    if (!values(offsets, &where) || !values(counts, &bytes)) {
        out.state = LVPictureEndOf(r, W::CutOff);
        return out;
    }
    for (size_t i = 0; i < where.size(); ++i)
        if (static_cast<long long>(where[i]) + static_cast<long long>(bytes[i]) > r.size()) {
            out.state = W::CutOff;
            return out;
        }
    // JPEG strips or tiles: each a JPEG stream to its end marker (its tables
    // may be apart, in the directory's JPEGTables).
    if (compression == 7) {
        for (size_t i = 0; i < where.size(); ++i) {
            // An empty strip has no stream to look at.
            if (bytes[i] == 0)
                continue;
            const W jpeg = LVJpegStreamWholeness(r, static_cast<long long>(where[i]), static_cast<long long>(bytes[i]));
            if (jpeg != W::Whole && jpeg != W::Unchecked) {
                out.state = jpeg;
                return out;
            }
        }
    }
    out.state = W::Whole;
    return out;
}
