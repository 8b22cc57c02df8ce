#pragma once
// The picture check's quick read of a JPEG's Huffman-coded data: every code
// of every block walked as libjpeg-turbo reads it (the same bits taken, the
// same stuffing, restarts and markers), without decoding a coefficient or
// keeping one; a progressive file keeps one word per block of which
// coefficients are no longer zero. It finds a file whole: 8- and 12-bit
// baseline, extended and progressive Huffman files, and lossless Huffman
// files (a code per sample, no blocks), of any sampling libjpeg takes whose
// every scan and restart interval ends on its encoder's 1-bit padding, with
// at most fill bytes (zeros, 0xFF) after it, as much as padding writes and
// then a marker. It finds the data cut off where it ends in fill with no
// marker after it, or in more fill than that (a copy cut short into a file
// of its full size leaves zeros, which standard tables decode as blocks).
// It finds the data broken where it does not decode to its blocks: a code
// no table holds, a code putting a coefficient past its block's end (or, in
// a progressive scan, past its band's), a scan whose data ends before its
// blocks, blocks that end inside the coded data (bits over that are no
// padding), bytes other than fill before a restart marker, restart markers
// out of turn, a table libjpeg refuses for its counts (an overfull length)
// in use; in the codings libjpeg does not decode (12-bit, lossless), also
// bytes other than fill after a scan's padded end. Anything
// else (in an 8-bit DCT file other bytes after a scan's padded end, whose
// count libjpeg's read decides: the walk goes on past them, and can tell
// they are all it left), or any other sign of trouble, is left to
// libjpeg's read-through, or for those codings to FFmpeg's decoder.
#include "LVPictureReader.h"

#include <vector>

enum class LVEntropyWalkResult {
    Whole,   // every block had all its data, as libjpeg reads it
    Unsure,  // not shown whole here: libjpeg (FFmpeg, for 12-bit and lossless) must read it through
    Stopped, // the reader's stop was raised
    Damaged, // a code no table holds or putting a coefficient past its block or band, a restart out of
             // turn, data that ends before its blocks with more after it, blocks ending off the
             // padding, bytes left before a restart marker (or, in 12-bit and lossless files, before
             // the marker after a scan), or a scan using a table whose counts overfill their lengths
    CutOff,  // a scan's data ends before its blocks where the stream ends, or ends in fill with no
             // marker after it or in more than padding writes
};

// A marker segment of a JPEG stream as the picture check's structure walk
// (LVPictureWholeJpeg.cpp) found it, for the code walk to read: every segment
// but metadata (APPn, COM), stray bytes between segments, and in their place
// whatever the walk does not take (another start marker, too many segments).
struct LVJpegSegmentAt {
    int marker = 0;        // kLVJpegNotWalked for what the walk does not take
    long long at = 0;      // its payload, past its marker and length
    long long length = 0;  // of the payload
    long long dataEnd = 0; // a scan: where its coded data ends (its next marker, or the stream's end)
};
constexpr int kLVJpegNotWalked = -1;
// Stray bytes between segments (or a stuffed zero, a TEM marker there):
// libjpeg skips them, warning of them; they change no pixel.
constexpr int kLVJpegStrayBytes = -2;
// More than any encoder writes (a few tables, at most 100 scans with tables
// before each): a file of more is left to libjpeg, so the list stays small.
constexpr size_t kLVJpegMaxWalkedSegments = 1000;

struct LVJpegSegments {
    std::vector<LVJpegSegmentAt> list;
    long long end = 0;  // past the end marker, or where the stream ends without one
    bool found = false; // the structure walk reached the end marker or the stream's end
};

// Fill bytes the walk found after a scan's or an interval's padded end, up
// to the marker after them: [at, at + length) of the stream.
struct LVJpegFillAt {
    long long at = 0;
    long long length = 0;
};

// The most fill after a padded end that is stray: four times what padding
// devices and tools were seen to write (FFmpeg a dozen zeros, tools up to 76
// bytes), far less than the zeros left over where a cut copy's zeros to its
// full size were read as blocks to the picture's end (kilobytes).
constexpr long long kLVJpegMaxFillBytes = 256;

// The JPEG stream whose segments are these, in reader. Its per-block words
// come from the process's decode budget. onlyScanEndsLeft, when given, tells
// with an Unsure whether all it left to libjpeg is bytes other than fill
// after some scans' padded ends (8-bit DCT files): every other scan and
// every block walked whole, each restart interval ended on its padding with
// only fill before its restart marker. fill, when given, gets the fill it
// found, in stream order (a decoder that reads fill as data is handed the
// stream without it).
LVEntropyWalkResult LVWalkJpegEntropy(LVPictureReader& reader, const LVJpegSegments& segments,
                                      bool* onlyScanEndsLeft = nullptr, std::vector<LVJpegFillAt>* fill = nullptr);

// The segments of the JPEG stream [at, end) of reader, from its start marker,
// as the structure walk finds them; a stream that ends at end without its end
// marker is read as libjpeg's source ends it.
LVJpegSegments LVJpegSegmentsOf(LVPictureReader& reader, long long at, long long end);

// The same walk of [at, end): its segments found, then walked.
LVEntropyWalkResult LVWalkJpegEntropy(LVPictureReader& reader, long long at, long long end);
