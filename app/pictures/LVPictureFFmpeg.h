#pragma once
// FFmpeg's image decoders as the pictures use them: a frame kept only when
// its decoder met no error, converted in the range the frame declares; and a
// JPEG that only FFmpeg decodes (12-bit samples, lossless) tried by its
// decoder for the picture check.
#include "LVJpegEntropyWalk.h"
#include "LVPictureReader.h"
#include "LVPictureWhole.h"

#include <QImage>
#include <QSize>

// The first picture of the file at path through FFmpeg's decoders (for the
// pictures Qt cannot read, or reads wrongly), converted straight to a
// 1/reduction size; *decoded gets the size the decoder gave. Null when no
// decoder reads it, when it is larger than is decoded at once, or when its
// decoder met an error (a bad code, data that ends early: left to itself it
// would hand back a garbled frame), which is logged.
QImage LVDecodeWithFFmpeg(const char* path, int reduction, QSize* decoded);

// The same, a JPEG file handed to FFmpeg's JPEG decoder without the fill the
// walk of its codes finds after scans' and intervals' padded ends (which that
// decoder would read as data of the next interval); any other file as above.
QImage LVDecodeJpegWithFFmpeg(const char* path, int reduction, QSize* decoded);

// The JPEG stream [at, end) of r, of a coding libjpeg does not decode
// (Huffman-coded 12-bit samples, lossless) and declaring that size, through
// FFmpeg's decoder told to stop at its first error, without the fill the walk
// of its codes found: Whole when it gives its
// frame without one; else CutOff where the stream has no end marker (its
// data ran out) and Damaged where it has. Unchecked where FFmpeg does not
// take the coding or the picture is larger than is decoded at once (the
// loader then decides); Stopped, Unreadable as the reader says.
LVPictureWholeness LVJpegWholeInFFmpeg(LVPictureReader& r, long long at, long long end, bool endMarker,
                                       QSize declared, const std::vector<LVJpegFillAt>& fill = {});
