#pragma once
// JPEGs whose coded data or header libjpeg's careful read finds broken, and
// their originals and the oddities cameras write, for the check, the loader
// and the import alike: each with what the check must say of it.
#include <QByteArray>

#include <string>
#include <vector>

namespace modeltest {

struct CorruptJpegRow {
    std::string name;  // what the row is, for the test's trace
    std::string file;  // a file name the import takes
    QByteArray bytes;  // empty when the change the row needs was not found
    bool damaged;      // the check says damaged; whole otherwise
};

// A one-byte change leaving bytes over after a scan's or an interval's
// blocks (baseline, a restart every row, progressive); a bad code in
// FFmpeg's own 4:2:2 photo and in a photo with stray bytes between its
// header segments; a DC table with a symbol above 15; an undefined Huffman
// and quantization table; a progressive file without its DC scan. Then the
// unchanged originals and the camera oddities (zeros between segments, a
// byte before the end marker, a stuffed zero after the last scan), and what
// the differential fuzz target found (a metadata segment of length 0 or 1).
std::vector<CorruptJpegRow> corruptJpegRows();

// Where the coded data of jpeg's first scan starts.
int firstScanData(const QByteArray& jpeg);

// FFmpeg's own 4:2:2 JPEG of a 320 x 240 test picture, as its encoder writes
// it (a file kept with the tests); empty when it cannot be read.
QByteArray ffmpegPhoto();

// jpeg with bytes inserted after the first segment past its start marker.
QByteArray afterFirstSegment(QByteArray jpeg, const QByteArray& bytes);

} // namespace modeltest
