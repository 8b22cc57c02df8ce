// The picture check of PNG: its chunks and their checksums, and its image
// data inflated where its end chunk is missing.
#include "LVPictureWholeFormats.h"

#include "OVCoreLib/OVPictureLimits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

using W = LVPictureWholeness;

bool pngLetters(const unsigned char* t)
{
    for (int i = 0; i < 4; ++i)
        if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z')))
            return false;
    return true;
}

// The bytes the rows of a PNG of that header inflate to, with some room for
// the interlaced passes' filter bytes.
long long pngRawBytes(unsigned long w, unsigned long h, int depth, int colour)
{
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const long long rowBytes = (static_cast<long long>(w) * channels * depth + 7) / 8;
    return static_cast<long long>(h) * (rowBytes + 1) + 7LL * static_cast<long long>(h) + 64;
}

// The PNG's image data (its IDAT chunks, walked again) inflated to their
// end: whole when the compressed stream ends before the file does.
W pngStreamEnds(LVPictureReader& r, long long raw)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return W::Damaged;
    std::vector<unsigned char> sink(64 * 1024);
    long long produced = 0;
    int status = Z_OK;
    LVWalkPngChunks(r, [&](const unsigned char* type, long long data, long long length) {
        if (std::memcmp(type, "IDAT", 4) == 0) {
            r.each(data, length, [&](const unsigned char* bytes, size_t n) {
                z.next_in = const_cast<Bytef*>(bytes);
                z.avail_in = uInt(n);
                while (status == Z_OK && z.avail_in > 0 && produced <= raw) {
                    z.next_out = sink.data();
                    z.avail_out = uInt(sink.size());
                    status = inflate(&z, Z_NO_FLUSH);
                    produced += static_cast<long long>(sink.size() - z.avail_out);
                    if (status == Z_BUF_ERROR) {
                        status = Z_OK; // no progress: more input needed
                        break;
                    }
                }
            });
        }
        return status == Z_OK;
    });
    inflateEnd(&z);
    if (r.stopped() || r.failed())
        return LVPictureEndOf(r, W::Unreadable);
    if (produced > raw || (status != Z_OK && status != Z_STREAM_END))
        return W::Damaged;
    return status == Z_STREAM_END ? W::Whole : W::CutOff;
}

} // namespace

bool LVWalkPngChunks(LVPictureReader& r,
                     const std::function<bool(const unsigned char* type, long long data, long long length)>& visit)
{
    // Each chunk: length (big-endian, at most 2^31 - 1), type, data, CRC.
    bool ok = true;
    for (long long pos = 8; pos < r.size();) {
        if (r.size() - pos < 12 || r.stopNow())
            return false;
        const long long length = static_cast<long long>(r.be32(pos, &ok));
        unsigned char type[4];
        ok = ok && r.read(pos + 4, type, 4);
        if (!ok || length > 0x7FFFFFFFLL || length > r.size() - pos - 12)
            return false;
        if (!visit(type, pos + 8, length))
            return true;
        pos += 12 + length;
    }
    return true;
}

LVPictureFileCheck LVWalkPng(LVPictureReader& r)
{
    LVPictureFileCheck out;
    out.format = "png";
    bool ok = true;
    long long pos = 8, image = 0, side = 0, raw = 0;
    bool header = false;
    for (;;) {
        if (pos == r.size()) {
            // Ended after a whole chunk, its IEND missing: whole when the
            // image data's compressed stream is complete.
            out.state = image > 0 ? pngStreamEnds(r, raw) : W::CutOff;
            out.structureChecked = out.state == W::Whole;
            return out;
        }
        if (r.size() - pos < 12) {
            out.state = W::CutOff;
            return out;
        }
        const long long length = static_cast<long long>(r.be32(pos, &ok));
        unsigned char type[4];
        ok = ok && r.read(pos + 4, type, 4);
        if (!ok) {
            out.state = LVPictureEndOf(r, W::CutOff);
            return out;
        }
        if (length > 0x7FFFFFFFLL || !pngLetters(type) || (!header && std::memcmp(type, "IHDR", 4) != 0)) {
            out.state = W::Damaged;
            return out;
        }
        if (pos + 12 + length > r.size()) {
            out.state = LVPictureEndOf(r, W::CutOff);
            return out;
        }
        const bool idat = std::memcmp(type, "IDAT", 4) == 0;
        if (std::memcmp(type, "IHDR", 4) == 0 && !header) {
            unsigned char h[13];
            if (length != 13 || !r.read(pos + 8, h, 13)) {
                out.state = LVPictureEndOf(r, W::Damaged);
                return out;
            }
            const unsigned long w = (static_cast<unsigned long>(h[0]) << 24) | (unsigned(h[1]) << 16) | (unsigned(h[2]) << 8) | h[3];
            const unsigned long hh = (static_cast<unsigned long>(h[4]) << 24) | (unsigned(h[5]) << 16) | (unsigned(h[6]) << 8) | h[7];
            if (w == 0 || hh == 0 || w > 0x7FFFFFFFUL || hh > 0x7FFFFFFFUL || h[8] == 0 || h[8] > 16) {
                out.state = W::Damaged;
                return out;
            }
            // Too large to be shown at all: its loader refuses it by its size.
            if (static_cast<unsigned long long>(w) * hh > 4ULL * kOVMaxDecodedPixels) {
                out.state = W::Unchecked;
                return out;
            }
            raw = pngRawBytes(w, hh, h[8], h[9]);
            out.declared = QSize(int(std::min<unsigned long>(w, 0x7FFFFFFF)), int(std::min<unsigned long>(hh, 0x7FFFFFFF)));
            header = true;
        }
        // Deflate's stored blocks grow data by 5 bytes in 65535.
        if (idat ? (image += length) > raw + raw / 1000 + 65536 : (side += length + 12) > kLVPictureMaxSideBytes) {
            out.state = W::Damaged;
            return out;
        }
        // Critical chunks (an upper-case first letter) must match their
        // checksum, as the decoder demands; others it drops quietly.
        if (type[0] < 'a') {
            uLong crc = crc32(0L, type, 4);
            if (!r.each(pos + 8, length, [&](const unsigned char* d, size_t n) { crc = crc32(crc, d, uInt(n)); })) {
                out.state = LVPictureEndOf(r, W::CutOff);
                return out;
            }
            const unsigned long stored = r.be32(pos + 8 + length, &ok);
            if (!ok) {
                out.state = LVPictureEndOf(r, W::CutOff);
                return out;
            }
            if (stored != (crc & 0xFFFFFFFFUL)) {
                out.state = W::Damaged;
                return out;
            }
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            out.state = image > 0 ? W::Whole : W::Damaged;
            out.structureChecked = out.state == W::Whole;
            return out;
        }
        pos += 12 + length;
    }
}
