#pragma once
// The picture check's quick read of a JPEG's Huffman-coded data: every code
// of every block walked as libjpeg-turbo reads it (the same bits taken, the
// same stuffing, restarts and markers), without decoding a coefficient or
// keeping one; a progressive file keeps one word per block of which
// coefficients are no longer zero. It finds a file whole: 8-bit baseline,
// extended and progressive Huffman files of the usual samplings whose every
// scan ends exactly where its data does. It finds the data broken where it
// does not decode to its blocks: a code no table holds, a scan whose data
// ends before its blocks, restart markers out of turn. Anything else, or any other sign of trouble, is
// left to libjpeg's read-through, which judges every such file.
#include "LVPictureReader.h"

enum class LVEntropyWalkResult {
    Whole,   // every block had all its data, as libjpeg reads it
    Unsure,  // not shown whole here: libjpeg must read it through
    Stopped, // the reader's stop was raised
    Damaged, // a code no table holds, a restart out of turn, or data that ends before its blocks with more after it
    CutOff,  // a scan's data ends before its blocks where the stream ends
};

// The JPEG stream [at, end) of reader, from its start marker; a stream that
// ends at end without its end marker is read as libjpeg's source ends it.
// Its per-block words come from the process's decode budget.
LVEntropyWalkResult LVWalkJpegEntropy(LVPictureReader& reader, long long at, long long end);
