#pragma once
// Picture files whole and damaged, for the tests of the whole-file check, the
// import and the export: every type the import takes, cut in the middle, and
// the odd ones that lack only their end marker.
#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

namespace modeltest {

// A w x h picture with fine detail in every row, so a missing part shows.
QImage detailedPicture(int w, int h);

// picture encoded as "jpeg", "jpeg-progressive", "png", "webp", "tiff",
// "gif" (a 216-colour cube) or "bmp"; empty when the type cannot be written.
QByteArray encodePicture(const QImage& picture, const std::string& type);

// picture written by libjpeg with these codings.
struct JpegCoding {
    bool arithmetic = false;
    bool progressive = false;
    bool scanPerComponent = false; // sequential, one scan per component
    int restartRows = 0;
    // Progressive scans an encoder may leave out: the last refinement scan,
    // or the colour's coefficients after this one (cjpeg with a scan script).
    bool lastRefinement = true;
    int chromaLastCoefficient = 63;
    // The colour at a quarter (4:2:0), half across (4:2:2) or full size
    // (4:4:4), or grey alone (one component).
    enum class Chroma { Quarter, Half, Full, Grey };
    Chroma chroma = Chroma::Quarter;
    int restartMcus = 0;   // a restart every this many MCUs (without restartRows)
    bool optimize = false; // Huffman tables made for the picture, as jpegtran -optimize
    bool cmyk = false;     // CMYK stored inverted, as Adobe's programs write it
    // Each colour component's sampling as its frame header writes it, h << 4
    // | v (FFmpeg's 4:2:2 is 0x22, 0x12, 0x12); all 0: as chroma says.
    int sampling[3] = {};
    // Progressive: each component's DC coefficients in a scan of their own,
    // then each one's AC coefficients, every bit at once (no refinement).
    bool scanPerComponentBand = false;
    // Progressive: this script instead of the standard one (cjpeg's -scans).
    struct Scan {
        int components; // bit i: component i of the frame
        int ss, se, ah, al;
    };
    std::vector<Scan> script;
};
QByteArray encodeJpegWith(const QImage& picture, const JpegCoding& coding);

// Where the coded data of the scan holding at ends: its next marker that is
// no stuffed zero, restart or fill.
int scanDataEnd(const QByteArray& jpeg, int at);

// jpeg cut in the middle with its end marker appended, as repair tools
// write a cut photo.
QByteArray cutWithEndMarker(const QByteArray& jpeg);
// jpeg with an end marker written over the middle of its last scan's coded
// data, the rest of the data after it.
QByteArray endMarkerInScan(const QByteArray& jpeg);

// A 64 x 48 JPEG (a few kilobytes, progressive or baseline) whose frame
// header declares width x height: what a hostile file would claim.
QByteArray claimingJpeg(int width, int height, bool progressive);

// A progressive JPEG declaring side x side whose first scan's header
// follows again scans times, each scan empty, without an end marker.
QByteArray manyScanJpeg(int side, int scans);

// jpeg as the one strip of a TIFF (new-style JPEG compression) of size.
QByteArray jpegInTiff(const QByteArray& jpeg, QSize size);

struct DamagedPicture {
    std::string name;  // a file name with the extension the import takes
    QByteArray bytes;
    bool whole;        // the picture is all there (maybe without its end marker)
    bool damaged;      // broken other than cut (a bad checksum)
    QSize size = {};   // of the picture when not that of the table's picture
};
// Whole, cut and end-marker-less files of every type, of picture (and a
// few of a plain picture of their own size).
std::vector<DamagedPicture> damagedPictures(const QImage& picture);

// Files whose structure is whole but that Qt's readers refuse, so the
// loader would hand them to its FFmpeg fallback: a 56 x 126 JPEG with one
// value of a Huffman table changed (libjpeg refuses it, so the check calls it
// damaged; FFmpeg would decode it garbled), a WebP saved as .jpg whose frame
// header says 98 pixels wide (FFmpeg decodes that width), and a WebP whose
// frame header is garbled (no decoder reads it). whole is false for all;
// damaged is true for the first and the last, which are never shown.
std::vector<DamagedPicture> fallbackPictures();

// The name's file written into folder; its path.
std::string writeBytes(const std::string& folder, const std::string& name, const QByteArray& bytes);

} // namespace modeltest
