#pragma once
// What libjpeg holds to decode a JPEG, read from its header by libjpeg: a
// progressive or multi-scan JPEG keeps every coefficient of the picture
// until its last scan, at any output scale, so its declared size alone can
// ask for gigabytes. A real Huffman-coded photo's file is large in
// proportion (its scans code every block in at least a bit), so a small
// file declaring a huge picture is refused by what it could hold, and a real
// 200 MP photo is decoded within the process's decode budget (LVDecodeBudget).
// Arithmetic coding codes a plain picture in a few bytes: only the
// coefficient bound holds it.
#include <QByteArray>

// The most coefficients one decode may hold: a 200-megapixel photo of three
// full-size components (4:4:4), 1.2 GB, with room for its block rounding.
constexpr long long kLVMaxJpegCoefficientBytes = 1200LL * 1024 * 1024;

struct LVJpegHold {
    // Bytes of coefficients held; 0 for a single-scan JPEG, which holds a
    // band of rows; -1 when no readable header was found.
    long long coefficientBytes = -1;
    // The fewest bytes the scans of its blocks can take (a bit a block, the
    // shortest Huffman code of a block's first DC scan); 0 for a single-scan
    // or arithmetic-coded JPEG.
    long long leastCodedBytes = 0;
};

// The hold of the JPEG whose first bytes are head (up to its first scan).
LVJpegHold LVJpegHoldOf(const QByteArray& head);
// The same for the file at path, read only up to its first scan.
LVJpegHold LVJpegFileHold(const char* path);
