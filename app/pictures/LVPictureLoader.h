#pragma once
// The photo loader: a picture file's checks (whole, its size, its chunks)
// and its decode, reduced, upright, in sRGB, through Qt's readers, our own
// JPEG decode or FFmpeg's image decoders; and what it remembers of files that
// did not decode. Any thread.
#include "LVJpegMemory.h"
#include "OVCoreLib/OVFileStamp.h"
#include "OVCoreLib/OVPictureLimits.h"

#include <QImage>
#include <QRect>

class QIODevice;

#include <atomic>
#include <string>

// Largest picture file accepted, in pixels (admits 200-megapixel photos).
constexpr long long kLVMaxPicturePixels = kOVMaxPicturePixels;
// Largest picture decoded at once; larger JPEGs are decoded reduced.
constexpr long long kLVMaxDecodedPixels = kOVMaxDecodedPixels;
// What one decode may allocate, in megabytes (QImageReader::setAllocationLimit):
// the largest picture decoded at once, four bytes a pixel.
constexpr int kLVPictureAllocationLimitMB = static_cast<int>(kLVMaxDecodedPixels * 4 / (1024 * 1024)) + 1;
// Why a picture stored at this size, in this format (QImageReader's name),
// is not taken, in words for the person importing it; empty when it is.
// Up to kLVMaxPicturePixels for JPEG, which is decoded reduced when large;
// up to kLVMaxDecodedPixels for other types, which are decoded whole.
// hold: what a JPEG's decoder holds whatever the output size (a progressive
// JPEG's coefficients), within kLVMaxJpegCoefficientBytes and, when
// fileBytes is known (>= 0), no more than a file of that size can code.
std::string LVPictureSizeRefusal(QSize stored, const QByteArray& format, const LVJpegHold& hold = {},
                                 long long fileBytes = -1);
// The same for the file at path, whose reader gave stored and format (a
// JPEG's header is read for what its decoder holds, given in *hold).
std::string LVPictureFileSizeRefusal(const char* path, QSize stored, const QByteArray& format,
                                     LVJpegHold* hold = nullptr);
// False when the open file at device's position is a PNG with a chunk longer
// than what is left of the file (a damaged or hostile file whose decoder
// would allocate what the chunk claims); true for every other file. Reads
// only the chunk headers; the position is kept.
bool LVPictureChunksFit(QIODevice* device);
// The same for a file by path (false when it cannot be opened).
bool LVPictureFileChunksFit(const char* path);
// True when a picture file ends before its picture does (LVCheckPictureFile
// says more: damaged, unreadable). A file whose only fault is a missing end
// marker is not cut off.
bool LVPictureFileIsCutOff(const char* path);
// The model's own pictures of library files (for callers that need one now)
// are decoded at half, a quarter or an eighth of their size, the first that
// fits 2048 x 2048. Edit orders stay in whole-picture pixels whatever size
// is decoded; the replay is told the scale.
constexpr int kLVLibraryPictureSide = 2048;
// The smallest of 1, 2, 4, 8 at which a picture of this size fits maxSide
// (8 when none does).
int LVReductionToFit(QSize size, int maxSide);
// The size a picture of that size is decoded at to fit maxSide x maxSide.
QSize LVFittingSize(QSize size, int maxSide);

// Decodes the first picture of a file (Qt's readers, then FFmpeg's image
// decoders); EXIF orientation applied. A null image, with a log line, when
// the file is missing, unreadable or too large.
QImage LVLoadCGImage(const char* path);
// The same, decoded at the smallest of 1, 2, 4, 8 at which it fits within
// maxSide x maxSide (whole size when Qt cannot size the file first).
QImage LVLoadCGImageFitting(const char* path, int maxSide);
// The thumbnail a camera or phone stores in a JPEG's EXIF block, turned
// upright by the file's orientation; null when there is none or its longer
// side is below minSide. Reads only the head of the file.
QImage LVLoadEmbeddedThumbnail(const char* path, int minSide);
// The upright size (EXIF orientation applied) of a picture file, read from
// its header without decoding pixels; invalid when it cannot be read.
QSize LVPictureFileSize(const char* path);
// Whether a picture file may decode, known without decoding: it is a file
// and no earlier decode of it, as it is now, failed.
bool LVPictureFileMayDecode(const char* path);
// Decodes a picture at 1/reduction of its size (1, 2, 4 or 8; JPEG decodes
// those directly, other types are scaled after decoding), EXIF orientation
// applied; a null image, logged, as LVLoadCGImage. *fullSize, when given,
// receives the upright size at file resolution. The decode holds its memory
// from the process's decode budget (LVDecodeBudget); a raised stop ends its
// wait for it, the file's check and the decode itself, with a null image
// that says nothing of the file.
QImage LVLoadCGImageReduced(const char* path, int reduction, QSize* fullSize = nullptr,
                            const std::atomic<bool>* stop = nullptr);
// The largest of 1, 2, 4, 8 at which a picture of this size still has its
// longer side at least `side` pixels (1 when it is already smaller).
int LVReductionForSide(QSize size, int side);
// Only region of a picture stored upright (no EXIF turn), at full size:
// readers that can (JPEG) never hold the rest. Null when not possible.
QImage LVLoadPictureRegion(const char* path, QRect region, const std::atomic<bool>* stop);
// A file's whole stamp as text for the keys of what is made from the file
// ("-" for an unknown stamp): equal texts, the same state of the file.
std::string LVFileStampKey(const OVFileStamp& stamp);
