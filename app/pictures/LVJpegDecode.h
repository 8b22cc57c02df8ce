#pragma once
// A JPEG file decoded by libjpeg here rather than by Qt's reader, so that a
// stop reaches every step of it: libjpeg calls back between rows of the pass
// that reads a progressive file's scans into its coefficients and of the
// pass that makes the pixels, and a raised stop ends the decode there. The
// pixels are those Qt's reader gives for the same file and scale.
#include <QImage>
#include <QRect>

#include <atomic>
#include <string>

struct LVJpegDecoded {
    QImage image;         // null when stopped or failed
    bool stopped = false; // the stop was seen during the decode
    std::string error;    // libjpeg's words when it failed, or the limit's
};

// The JPEG file at path at 1/reduction of its stored size (1, 2, 4 or 8; each
// side rounded down, at least 1), or, when clip is not empty, only that part
// of it at full size (clip must lie inside the stored picture). Grayscale8
// for a grey photo, RGB32 for colour and for CMYK (as Adobe stores it). No
// EXIF turn is applied; the caller holds the memory from the decode budget.
// What the picture limits (OVPictureLimits.h) refuse is refused here too,
// from the header alone: a stored picture of more pixels than a photo, a
// result of more than is decoded at once.
LVJpegDecoded LVDecodeJpegFile(const char* path, int reduction, QRect clip, const std::atomic<bool>* stop);
