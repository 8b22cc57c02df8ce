#pragma once
// libjpeg's own read of a JPEG held in memory, as the picture check makes
// its read-through: the stream's end read as an end marker, every warning
// kept. The tests hold the check and the walk to it.
#include <QByteArray>
#include <QImage>

#include <string>

struct LibjpegRead {
    bool failed = false;   // libjpeg gave up (its error exit)
    std::string error;     // its words when it did
    bool warnedOfData = false; // data ran out, a bad code or a lost restart
    int corruptWarnings = 0;   // "Corrupt JPEG data" warnings of any kind
    // A warning of broken coded data: those above, an inconsistent
    // progression, or bytes skipped inside a scan's coded data (before a
    // restart or the marker that ends it), not stray bytes between segments.
    bool warnedOfCodedData = false;
    std::string codedDataWords; // libjpeg's words of the first such warning
    // Bytes dropped after an interval's blocks at a restart: libjpeg counts
    // them there but may warn of them only at its next marker read, past
    // the scan. Counted above wherever it warns.
    bool droppedAtRestart = false;
    // A warning of broken coded data judged by where libjpeg reports it
    // alone (bytes dropped at a restart and warned of past the scan missed).
    bool warnedWhereReported = false;
    // Every component of the frame is named by a scan header (libjpeg shows
    // one without any as grey, without a word; the check calls it cut).
    bool everyComponentScanned = true;
    QImage picture;        // the pixels at the size read (RGB888 or Grayscale8)

    // Whole as the check reads it: no failure, no warning of broken data.
    bool whole() const { return !failed && !warnedOfData; }
    // Whole as libjpeg's careful read finds it.
    bool readsClean() const { return !failed && !warnedOfCodedData; }
};

// reduction 8 reads as the check does (fast DCT, no smoothing). The bytes are given all at once, so libjpeg decodes on its fast
// path, which passes over a bad code without a word; trickled, a byte at a
// time, it never takes that path and warns of every broken code.
LibjpegRead libjpegRead(const QByteArray& bytes, int reduction = 8, bool trickle = false);

// libjpeg's careful read: a byte at a time, off its fast path.
inline LibjpegRead libjpegCarefulRead(const QByteArray& bytes)
{
    return libjpegRead(bytes, 8, true);
}

inline bool libjpegReadsWhole(const QByteArray& bytes)
{
    return libjpegRead(bytes).whole();
}

// libjpeg's careful read of bytes without the fill (zeros, stuffed zeros)
// that stands right before each restart marker in a scan's coded data and
// before the marker that ends it, but the bytes of it that a block's last
// bits are in: the file as its encoder wrote it, when the rest was stray.
LibjpegRead libjpegCarefulReadWithoutFill(const QByteArray& bytes);
