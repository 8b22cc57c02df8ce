#pragma once
// JPEGs whose coded data or header libjpeg's careful read finds broken, and
// their originals and the oddities cameras write, for the check, the loader
// and the import alike: each with what the check must say of it.
#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace modeltest {

struct CorruptJpegRow {
    std::string name;  // what the row is, for the test's trace
    std::string file;  // a file name the import takes
    QByteArray bytes;  // empty when the change the row needs was not found
    bool damaged;      // the check says damaged; whole otherwise
    // Where libjpeg's careful read (a byte at a time) says otherwise than
    // the check: fill bytes after a scan's padded end it warns of, blocks
    // ending inside the coded data it drops without a word.
    std::optional<bool> carefulReadWarns = {};
    // A whole row's file without its stray bytes: the picture loaded from
    // both is the same. Empty for the others.
    QByteArray original = {};

    bool libjpegWarns() const { return carefulReadWarns.value_or(damaged); }
};

// A one-byte change leaving bytes over after a scan's or an interval's
// blocks (baseline, a restart every row, progressive); a bad code in
// FFmpeg's own 4:2:2 photo and in a photo with stray bytes between its
// header segments; a DC table with a symbol above 15; an undefined Huffman
// and quantization table; a progressive file without its DC scan. Then the
// unchanged originals and the camera oddities (zeros between segments, a
// byte before the end marker, a stuffed zero after the last scan), and what
// the differential fuzz target found (a metadata segment of length 0 or 1, a
// line count segment of length 0).
// Stray fill bytes after a scan's or an interval's padded end (zeros before
// the end marker, before a restart marker, between progressive scans) in
// photos of libjpeg, FFmpeg (4:2:0, 4:2:2, 4:4:4) and Qt, whole; a one-byte
// change dropping bytes at a restart of a progressive photo, and data knocked
// out of step with bits over in a grey and a progressive photo, damaged. Fill
// before a restart marker of a baseline and a progressive photo with bytes
// that are no fill before the end marker: whole where libjpeg takes those
// bytes silently, damaged where it warns of them or a byte of an interval
// was changed.
std::vector<CorruptJpegRow> corruptJpegRows();

// Where the coded data of jpeg's first scan starts.
int firstScanData(const QByteArray& jpeg);

// FFmpeg's own JPEG of its test picture (320 x 240) in pixelFormat
// (yuvj420p, yuvj422p, yuvj444p), made by the ffmpeg program once per build
// folder; empty when it cannot be made.
QByteArray ffmpegJpeg(const char* pixelFormat);

// FFmpeg's own 4:2:2 JPEG of a 320 x 240 test picture, as its encoder writes
// it (a file kept with the tests); empty when it cannot be read.
QByteArray ffmpegPhoto();

// jpeg with bytes inserted after the first segment past its start marker.
QByteArray afterFirstSegment(QByteArray jpeg, const QByteArray& bytes);

// The most bytes of a few that are no fill, put before jpeg's end marker,
// that libjpeg's careful read takes with the last scan's data without a
// word; empty when it warns of even one.
QByteArray silentBeforeEnd(const QByteArray& jpeg);

// jpeg with fill before the marker after its first scan's data (its first
// restart marker, in a file with restarts) and, before its end marker,
// atEnd; empty when atEnd is.
QByteArray fillAtRestartAndBytesAtEnd(const QByteArray& jpeg, const QByteArray& fill, const QByteArray& atEnd);

} // namespace modeltest
