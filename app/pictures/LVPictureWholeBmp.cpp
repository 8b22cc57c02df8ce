// The picture check of BMP: its rows, plain or run-length coded.
#include "LVPictureWholeFormats.h"

#include "OVCoreLib/OVPictureLimits.h"

#include <algorithm>
#include <cstdint>

namespace {

using W = LVPictureWholeness;

} // namespace

LVPictureFileCheck LVWalkBmp(LVPictureReader& r)
{
    LVPictureFileCheck out;
    out.format = "bmp";
    bool ok = true;
    const long long offset = static_cast<long long>(r.le32(10, &ok));
    const unsigned long info = r.le32(14, &ok);
    if (!ok) {
        out.state = LVPictureEndOf(r, W::CutOff);
        return out;
    }
    long long width = 0, height = 0;
    unsigned bits = 0;
    unsigned long compression = 0;
    // This short header has 16-bit sizes and no compression field, so compression stays 0 and the
    // rows are judged as plain ones.
    if (info == 12) {
        width = r.le16(18, &ok);
        height = r.le16(20, &ok);
        bits = r.le16(24, &ok);
    } else if (info >= 40) {
        width = static_cast<int32_t>(r.le32(18, &ok));
        height = static_cast<int32_t>(r.le32(22, &ok));
        bits = r.le16(28, &ok);
        compression = r.le32(30, &ok);
    } else {
        out.state = W::Unchecked;
        return out;
    }
    if (!ok) {
        out.state = LVPictureEndOf(r, W::CutOff);
        return out;
    }
    // A negative height marks rows stored top down; only its magnitude matters here. The value was
    // widened to long long, so negating the lowest 32-bit number does not overflow.
    const long long rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0) {
        out.state = W::Damaged;
        return out;
    }
    out.declared = QSize(int(std::min<long long>(width, 0x7FFFFFFF)), int(std::min<long long>(rows, 0x7FFFFFFF)));
    // Neither factor exceeds 2^31, so the product fits in long long. Passing this test also bounds
    // the row arithmetic below.
    if (width * rows > 4 * kOVMaxDecodedPixels) {
        out.state = W::Unchecked; // its loader refuses it by its size
        return out;
    }
    if ((compression == 0 || compression == 3 || compression == 6)
        && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        // Rows padded to four bytes; the last row's padding may be left out.
        const long long stride = (width * bits + 31) / 32 * 4;
        // For 3 x 2 pixels of 24 bits the stride is (72 + 31) / 32 * 4 = 12 and the last row needs
        // (72 + 7) / 8 = 9 bytes, so with offset 54 need is 54 + 12 + 9 = 75.
        const long long need = offset + (rows - 1) * stride + (width * bits + 7) / 8;
        out.state = r.size() >= need ? W::Whole : W::CutOff;
        return out;
    }
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) {
        // Run-length rows, walked to their end-of-picture code or last row.
        const long long perByte = compression == 1 ? 1 : 2;
        long long pos = offset, x = 0, y = 0;
        // Bounds codes that never finish a row: two bytes a pixel, room for row ends and some
        // slack. For 10 x 5 at offset 54 it is 54 + 120 + 20 + 1024 = 1218.
        const long long limit = offset + 2 * (width + 2) * rows + 4 * rows + 1024;
        while (y < rows) {
            if (pos > limit) {
                out.state = W::Damaged;
                return out;
            }
            const int count = r.byteAt(pos), code = r.byteAt(pos + 1);
            if (count < 0 || code < 0) {
                out.state = LVPictureEndOf(r, W::CutOff);
                return out;
            }
            pos += 2;
            if (count > 0) {
                x += count;
            } else if (code == 0) {
                x = 0;
                ++y;
            } else if (code == 1) {
                // An end code before the last row is accepted: the rows it leaves out do not make
                // the picture cut off.
                break;
            } else if (code == 2) {
                const int dx = r.byteAt(pos), dy = r.byteAt(pos + 1);
                if (dx < 0 || dy < 0) {
                    out.state = LVPictureEndOf(r, W::CutOff);
                    return out;
                }
                x += dx;
                // A jump may carry y past the last row, which ends the loop as a finished picture.
                y += dy;
                pos += 2;
            } else {
                // Here code is 3 or more and counts literal pixels, padded to an even number of
                // bytes. Five 4-bit pixels take (5 + 1) / 2 = 3 bytes, so pos moves on by 4.
                const long long bytes = (code + perByte - 1) / perByte;
                pos += (bytes + 1) / 2 * 2;
                x += code;
                // The literals were stepped over without being read, so only this test notices
                // that the file ends inside them.
                if (pos > r.size()) {
                    out.state = W::CutOff;
                    return out;
                }
            }
        }
        out.state = W::Whole;
        return out;
    }
    out.state = W::Unchecked;
    return out;
}
