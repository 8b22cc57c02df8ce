#pragma once
// JPEGs carrying a Huffman table whose counts overfill their code lengths (or
// that fills them exactly), each with libjpeg's own verdict on it, for the
// check, the loader and the import alike. libjpeg refuses such a table
// ("Bogus Huffman table definition") only when a scan uses it.
#include "LibjpegReadThrough.h"

#include <QByteArray>
#include <QSize>

#include <string>
#include <vector>

namespace modeltest {

struct HuffmanTableRow {
    std::string name;  // what the row is, for the test's trace
    std::string file;  // a file name the import takes
    QByteArray bytes;  // a baseline 4:2:0 picture of kHuffmanRowSize carrying the table
    bool used;         // a scan uses the table as defined
    LibjpegRead libjpeg; // libjpeg's read of bytes
};

inline constexpr QSize kHuffmanRowSize{64, 48};

// Overfull at length 1, 8 and 16 and 255 one-bit codes, as DC and AC tables,
// in a slot a scan uses and in one none uses, and replaced before its scan.
std::vector<HuffmanTableRow> huffmanTableRows();

} // namespace modeltest
