#pragma once
// JPEGs of codings libjpeg does not decode (12-bit samples, lossless), which
// the loader hands to FFmpeg's decoder, whole, damaged and cut; and JPEGs
// whose only sign of damage is their structure or where their data ends: a
// progressive frame marker turned lossless, an arithmetic-coded photo cut
// and given an end marker, a progressive photo missing a scan between
// others. Each with what the check, the loader and the import must say.
#include "LVPictureWhole.h"

#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

namespace modeltest {

// jpeg (8-bit, sequential or progressive, Huffman-coded) as a 12-bit JPEG of
// the same picture: its quantization tables sixteen times as large (16-bit
// entries) and its frame's precision 12, the coded data unchanged. Decoded
// to 12-bit samples, each is sixteen times the 8-bit one.
QByteArray twelveBitJpeg(const QByteArray& jpeg);

// picture written by FFmpeg's lossless JPEG encoder (predictor 1, 4:2:0);
// empty when it cannot be written.
QByteArray losslessJpeg(const QImage& picture);

struct FFmpegJpegRow {
    std::string name;   // what the row is, for the test's trace
    std::string file;   // a file name the import takes
    QByteArray bytes;   // empty when the change the row needs was not made
    LVPictureWholeness state; // what the check says: Whole, Damaged or CutOff
    // FFmpeg's decoder meets an error in it where it is broken (the loader's
    // fallback by itself then keeps no frame).
    bool ffmpeg = true;
    // A whole row's file without its stray bytes: the picture loaded from
    // both is the same. Empty for the others.
    QByteArray original = {};
};

// A sound 12-bit (baseline and progressive) and lossless JPEG, of libjpeg
// and FFmpeg and of another encoder (kept with the tests: 12-bit with the
// largest categories, lossless with a point transform); each with a bad
// code in its data, with a byte changed that ends its blocks or samples off
// the padding (which FFmpeg decodes without an error), cut (without and
// with an end marker); a 12-bit one with a quantization table shorter than
// it says; a progressive frame marker turned lossless (whole and cut); an
// arithmetic-coded photo cut and given an end marker; a progressive photo
// missing a scan between others; arithmetic-coded progressive photos of
// several scripts, whole and cut inside a later scan. A 12-bit photo with a
// restart every row and zeros before a restart marker, whole as the same
// without them. Copies of photos of libjpeg and Qt cut short at 5 % and 45 %
// and filled to their size with zeros (which their tables read as blocks to
// the picture's end), with and without an end marker after them, and the
// same filled with 0xFF: cut off. One-byte changes putting a coefficient past
// the end of its block (libjpeg's, FFmpeg's 4:2:0 and Qt's photos) or band
// (a progressive first scan's, a refinement's), which libjpeg reads without
// a word and FFmpeg's decoder counts as its error: damaged.
std::vector<FFmpegJpegRow> ffmpegJpegRows();

} // namespace modeltest
