// The picture check of WebP: its chunks lie inside the declared size.
#include "LVPictureWholeFormats.h"

namespace {

using W = LVPictureWholeness;

} // namespace

LVPictureFileCheck LVWalkWebp(LVPictureReader& r)
{
    LVPictureFileCheck out;
    out.format = "webp";
    bool ok = true;
    const long long end = 8 + static_cast<long long>(r.le32(4, &ok));
    if (!ok || end > r.size()) {
        out.state = LVPictureEndOf(r, W::CutOff);
        return out;
    }
    // Its chunks must lie inside the declared size.
    long long pos = 12;
    while (pos + 8 <= end) {
        const long long length = static_cast<long long>(r.le32(pos + 4, &ok));
        if (!ok) {
            out.state = LVPictureEndOf(r, W::CutOff);
            return out;
        }
        pos += 8 + length + (length & 1);
        if (pos > end + 1) {
            out.state = W::Damaged;
            return out;
        }
    }
    out.state = pos == 12 ? W::Damaged : W::Whole;
    return out;
}
