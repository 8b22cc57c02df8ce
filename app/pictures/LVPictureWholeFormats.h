#pragma once
// The picture check's walkers, one file per format (LVPictureWholeJpeg.cpp,
// ...Png, ...Gif, ...Bmp, ...Tiff, ...WebP): each reads the file's structure
// through the reader and says whether it holds its whole picture.
#include "LVPictureReader.h"
#include "LVPictureWhole.h"

// What a walk that could not go on says: the reader's reason, else why.
inline LVPictureWholeness LVPictureEndOf(const LVPictureReader& r, LVPictureWholeness why)
{
    if (r.stopped())
        return LVPictureWholeness::Stopped;
    if (r.failed())
        return LVPictureWholeness::Unreadable;
    return why;
}

// Metadata a picture may carry besides its coded data (profiles, EXIF,
// previews before the picture): more than this is no picture's.
constexpr long long kLVPictureMaxSideBytes = 64LL * 1024 * 1024;

LVPictureFileCheck LVWalkJpeg(LVPictureReader& r);
LVPictureFileCheck LVWalkPng(LVPictureReader& r);
LVPictureFileCheck LVWalkGif(LVPictureReader& r);
LVPictureFileCheck LVWalkBmp(LVPictureReader& r);
LVPictureFileCheck LVWalkTiff(LVPictureReader& r, bool little);
LVPictureFileCheck LVWalkWebp(LVPictureReader& r);

// A JPEG held inside another file (a JPEG-in-TIFF strip, with its tables
// apart): the verdict on bytes [at, at + n) of r, walked as a JPEG stream.
LVPictureWholeness LVJpegStreamWholeness(LVPictureReader& r, long long at, long long n);

// Each chunk of a PNG from its signature on: its type, where its data starts
// and its length, until visit returns false. Returns false when a chunk's
// header or data runs past the end of the file (the chunk there is cut).
bool LVWalkPngChunks(LVPictureReader& r,
                     const std::function<bool(const unsigned char* type, long long data, long long length)>& visit);
