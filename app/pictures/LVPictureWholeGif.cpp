// The picture check of GIF: its blocks up to the end of its first picture.
#include "LVPictureWholeFormats.h"

namespace {

using W = LVPictureWholeness;

// Past a chain of sub-blocks at pos (sizes, then a 0); -1 when the file ends
// first, -2 when the chain runs past limit.
long long gifSkipBlocks(LVPictureReader& r, long long pos, long long limit)
{
    for (;;) {
        const int n = r.byteAt(pos);
        if (n < 0)
            return -1;
        pos += 1 + n;
        if (n == 0)
            return pos;
        if (pos > r.size())
            return -1;
        if (pos > limit)
            return -2;
    }
}

} // namespace

LVPictureFileCheck LVWalkGif(LVPictureReader& r)
{
    LVPictureFileCheck out;
    out.format = "gif";
    bool ok = true;
    const unsigned w = r.le16(6, &ok), h = r.le16(8, &ok);
    const int flags = r.byteAt(10);
    if (!ok || flags < 0) {
        out.state = LVPictureEndOf(r, W::CutOff);
        return out;
    }
    out.declared = QSize(int(w), int(h));
    long long pos = 13 + ((flags & 0x80) ? 3LL << ((flags & 7) + 1) : 0);
    // Only the first picture is shown: the walk ends after it, so an
    // animation's trailer, or its frames after the first, are not needed.
    for (;;) {
        const int b = r.byteAt(pos);
        if (b < 0) {
            out.state = LVPictureEndOf(r, W::CutOff);
            return out;
        }
        if (b == 0x3B) {
            out.state = W::Damaged; // no picture
            return out;
        }
        if (b == 0x21) {
            pos = r.byteAt(pos + 1) < 0 ? -1 : gifSkipBlocks(r, pos + 2, kLVPictureMaxSideBytes);
        } else if (b == 0x2C) {
            const long long at = pos;
            const int local = r.byteAt(at + 9);
            const long long iw = r.le16(at + 5, &ok), ih = r.le16(at + 7, &ok);
            if (local < 0 || !ok) {
                out.state = LVPictureEndOf(r, W::CutOff);
                return out;
            }
            pos = at + 10 + ((local & 0x80) ? 3LL << ((local & 7) + 1) : 0);
            const int codeSize = r.byteAt(pos);
            if (codeSize < 0) {
                out.state = LVPictureEndOf(r, W::CutOff);
                return out;
            }
            if (codeSize < 1 || codeSize > 11) {
                out.state = W::Damaged;
                return out;
            }
            // LZW codes of at most 12 bits a pixel, in blocks of 255 bytes.
            const long long limit = pos + 2 * iw * ih + 65536;
            pos = gifSkipBlocks(r, pos + 1, limit);
            if (pos >= 0) {
                // Only the trailer may be missing after it.
                out.state = W::Whole;
                return out;
            }
        } else {
            out.state = W::Damaged;
            return out;
        }
        if (pos < 0) {
            out.state = pos == -2 ? W::Damaged : LVPictureEndOf(r, W::CutOff);
            return out;
        }
    }
}
