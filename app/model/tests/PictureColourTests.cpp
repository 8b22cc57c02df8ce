// Pictures in Adobe RGB, ProPhoto, Display P3 or sRGB come out as their sRGB
// colours on every decode path; untagged ones stay as they are. The expected
// values are computed here from the published matrices and curves, not with
// Qt's colour code.
#include "ExifFixture.h"
#include "LVPictureColour.h"
#include "LVResourceSupport.h"
#include "LVThumbnailDiskCache.h"
#include "ModelTestSupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

using Matrix = std::array<double, 9>;

// Row-major 3x3 product: element (i, j) is at i * 3 + j. The result applied to a colour does b
// first and a second, so the order of the arguments matters. r starts at zero because the loop
// adds into it.
Matrix times(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

enum class Curve { Srgb, Adobe, ProPhoto };

// Turns a stored channel, scaled to 0..1, into linear light, the only form in which the matrices
// may be applied. The two parts of the ProPhoto curve meet at 16/512 = 0.03125, where v / 16 and v
// to the power 1.8 both give about 0.00195.
double toLinear(Curve c, double v)
{
    switch (c) {
    case Curve::Adobe: return std::pow(v, 563.0 / 256.0);
    case Curve::ProPhoto: return v < 16.0 / 512.0 ? v / 16.0 : std::pow(v, 1.8);
    default: return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
}

// RGB to XYZ (D65) of each space; ProPhoto's D50 white adapted by Bradford.
const Matrix kSrgbFromXyz = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108, 0.0415560,
                             0.0556434, -0.2040259, 1.0572252};
const Matrix kAdobeToXyz = {0.5767309, 0.1855540, 0.1881852, 0.2973769, 0.6273491, 0.0752741,
                            0.0270343, 0.0706872, 0.9911085};
const Matrix kP3ToXyz = {0.4865709, 0.2656677, 0.1982173, 0.2289746, 0.6917385, 0.0792869, 0.0, 0.0451134, 1.0439444};
const Matrix kProPhotoToXyzD50 = {0.7976749, 0.1351917, 0.0313534, 0.2880402, 0.7118741, 0.0000857, 0.0, 0.0, 0.8252100};
const Matrix kD50ToD65 = {0.9555766, -0.0230393, 0.0631636, -0.0282895, 1.0099416, 0.0210077,
                          0.0122982, -0.0204830, 1.3299098};

// One colour space under test. The tag goes into the picture file for the loader to find; curve
// and toXyz are the test's own description of the same space, used by managed to work out the
// expected colour. The two sides must agree.
struct Space {
    const char* name;
    QColorSpace tag; // invalid: untagged
    Curve curve;
    Matrix toXyz;    // empty for sRGB and untagged: the pixel stays
};

// Adobe RGB has to stay first: later tests take it as kSpaces[0]. Display P3 uses the sRGB curve
// and differs from sRGB in its matrix alone.
const Space kSpaces[] = {
    {"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb), Curve::Adobe, kAdobeToXyz},
    {"ProPhoto", QColorSpace(QColorSpace::ProPhotoRgb), Curve::ProPhoto, times(kD50ToD65, kProPhotoToXyzD50)},
    {"Display P3", QColorSpace(QColorSpace::DisplayP3), Curve::Srgb, kP3ToXyz},
    {"sRGB", QColorSpace(QColorSpace::SRgb), Curve::Srgb, {}},
    {"untagged", QColorSpace(), Curve::Srgb, {}},
};

// The sRGB colour of a stored pixel of the space.
QColor managed(const Space& s, QRgb stored)
{
    // An all-zero matrix marks a space that needs no conversion, so the stored pixel is itself the
    // expected colour.
    if (s.toXyz == Matrix{})
        return QColor(stored);
    const double in[3] = {toLinear(s.curve, qRed(stored) / 255.0), toLinear(s.curve, qGreen(stored) / 255.0),
                          toLinear(s.curve, qBlue(stored) / 255.0)};
    // Linear RGB of the space goes to XYZ and from there to linear sRGB, in one matrix. As an
    // example, a stored (200, 60, 50) in Adobe RGB comes out at about (231, 57, 46), while a grey
    // of 128 moves only to 129; in ProPhoto the same grey becomes 146 through the curve alone.
    const Matrix m = times(kSrgbFromXyz, s.toXyz);
    int out[3];
    for (int i = 0; i < 3; ++i) {
        // Wide spaces hold colours that sRGB cannot show; their channels fall outside 0..1 here
        // and are clipped, which also keeps a negative base away from pow below.
        double v = std::clamp(m[i * 3] * in[0] + m[i * 3 + 1] * in[1] + m[i * 3 + 2] * in[2], 0.0, 1.0);
        // The inverse of the Srgb branch in toLinear: 0.0031308 * 12.92 is about 0.04045, the
        // point where that branch changes formula.
        v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        out[i] = int(std::lround(v * 255));
    }
    return QColor(out[0], out[1], out[2]);
}

// Colours that several of the spaces move far from their stored values.
const QRgb kPatches[] = {qRgb(200, 60, 50), qRgb(70, 170, 90), qRgb(60, 90, 190), qRgb(128, 128, 128)};
// A multiple of 16, so the edges between patches fall on JPEG block borders and one patch does not
// bleed into the next, even with halved colour resolution. At 1/4 size a patch is still 16 pixels
// wide.
constexpr int kPatchSide = 64;

QImage patches()
{
    QImage img(kPatchSide * 4, kPatchSide, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < kPatchSide; ++y)
            for (int x = 0; x < kPatchSide; ++x)
                img.setPixel(i * kPatchSide + x, y, kPatches[i]);
    return img;
}

// The patches as a JPEG of the best quality, in memory.
QByteArray patchesJpeg()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(100);
    writer.write(patches());
    return bytes;
}

// The stored pixel at the middle of patch i (as decoded, without any conversion).
QRgb storedPixel(const std::string& path, int i)
{
    // QImageReader applies neither the EXIF orientation nor the profile by default. Taking the
    // expected colour from this pixel, not from kPatches, keeps the small losses of JPEG out of
    // the comparison.
    QImageReader reader(QString::fromStdString(path));
    const QImage raw = reader.read();
    return raw.pixel(i * kPatchSide + kPatchSide / 2, kPatchSide / 2);
}

QRgb patchPixel(const QImage& img, int i)
{
    // Finds the middle of patch i at whatever size the picture was decoded. For a 64 pixel wide
    // result the scale is 0.25, so patch 1, centred at (96, 32) in the full picture, is read at
    // (24, 8). The picture must have kept its proportions and must not be turned.
    const double scale = double(img.width()) / (kPatchSide * 4);
    return img.pixel(int((i * kPatchSide + kPatchSide / 2) * scale), int(kPatchSide / 2 * scale));
}

::testing::AssertionResult within(QRgb got, QColor want, int levels)
{
    if (std::abs(qRed(got) - want.red()) <= levels && std::abs(qGreen(got) - want.green()) <= levels
        && std::abs(qBlue(got) - want.blue()) <= levels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << qRed(got) << "," << qGreen(got) << "," << qBlue(got) << " want "
                                         << want.red() << "," << want.green() << "," << want.blue();
}

// Writes the patches with the tag of the space and returns the path. The name is made of space and
// format, so the files of one folder do not overwrite each other.
std::string writeTagged(const std::string& folder, const Space& s, const char* format)
{
    QImage img = patches();
    // Only attaches the tag; the pixel values stay the same. Each space therefore gives the same
    // numbers a different meaning.
    img.setColorSpace(s.tag);
    const std::string path = folder + "/" + s.name + "." + format;
    QImageWriter writer(QString::fromStdString(path), format);
    writer.setQuality(100);
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // a string.
    EXPECT_TRUE(writer.write(img)) << path;
    return path;
}

TEST(PictureColour, TaggedPicturesLoadAsTheirSrgbColoursAtEveryDecodeSize)
{
    const std::string folder = zido::test::makeTempFolder("colour");
    for (const Space& s : kSpaces) {
        for (const char* format : {"jpg", "png"}) {
            const std::string path = writeTagged(folder, s, format);
            // Full size and a quarter, so that a decode which shrinks while reading is held to the
            // same colours as a whole one.
            for (int reduction : {1, 4}) {
                SCOPED_TRACE(std::string(s.name) + " " + format + " 1/" + std::to_string(reduction));
                const QImage loaded = LVLoadCGImageReduced(path.c_str(), reduction);
                ASSERT_FALSE(loaded.isNull());
                EXPECT_EQ(loaded.width(), kPatchSide * 4 / reduction);
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(within(patchPixel(loaded, i), managed(s, storedPixel(path, i)), 3)) << "patch " << i;
            }
        }
    }
}

TEST(PictureColour, ACropAtFullSizeAndTheLibraryPictureAreConvertedToo)
{
    const std::string folder = zido::test::makeTempFolder("colour-paths");
    const Space& adobe = kSpaces[0];
    const std::string path = writeTagged(folder, adobe, "jpg");
    // Patch 1 is the green one. The same expected colour serves both calls below, since patchPixel
    // adapts to the width of each result.
    const QColor want = managed(adobe, storedPixel(path, 1));
    // A frame as large as the picture: decoded whole, fitted into the frame.
    const QImage frame = LVRenderEditedPicture(path, nullptr, QSize(256, 64), QSize(256, 64));
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(within(patchPixel(frame, 1), want, 3));
    EXPECT_TRUE(within(patchPixel(LVLoadCGImageFitting(path.c_str(), 64), 1), want, 3));
}

// A JPEG with EXIF: IFD0 points to the EXIF directory, which holds ColorSpace
// and, when index is given, the interoperability directory with it.
std::string writeJpegWithExifColour(const std::string& path, unsigned colourSpace, const char* index)
{
    using namespace exiffix;
    const QByteArray main = patchesJpeg();
    // The explicit length keeps the zero byte that ends the TIFF mark; a length taken from the
    // string would stop before it. The same goes for the Exif header further down.
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    put16(tiff, 1); // IFD0 at 8
    // Offsets count from the start of the TIFF data. A directory takes 2 bytes for its count, 12
    // for each entry and 4 for the link to the next one, so the EXIF directory is at 8 + 2 + 12 +
    // 4 = 26. With an index it has two entries, which puts the interoperability directory at 26 +
    // 2 + 24 + 4 = 56.
    const unsigned exifAt = 8 + 2 + 12 + 4;
    entry(tiff, 0x8769, 4, exifAt);
    put32(tiff, 0);
    const unsigned exifCount = index ? 2 : 1;
    const unsigned interopAt = exifAt + 2 + 12 * exifCount + 4;
    put16(tiff, exifCount);
    entry(tiff, 0xA001, 3, colourSpace);
    if (index)
        entry(tiff, 0xA005, 4, interopAt);
    put32(tiff, 0);
    if (index) {
        // This entry is written by hand because its value is text: four ASCII bytes, the three of
        // index and a zero, fit into the value field itself and need no offset.
        put16(tiff, 1);
        put16(tiff, 0x0001);
        put16(tiff, 2); // ASCII
        put32(tiff, 4);
        tiff.append(index, 3);
        tiff.append('\0');
        put32(tiff, 0);
    }
    QByteArray app1("Exif\0\0", 6);
    app1.append(tiff);
    const QByteArray out = exiffix::withSegment(main, 0xE1, app1);
    QFile f(QString::fromStdString(path));
    // The file is closed when f leaves the function, so the caller finds all the bytes on disk
    // under the returned path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(out) == out.size());
    return path;
}

TEST(PictureColour, ExifColourSpaceWithoutAProfile)
{
    const std::string folder = zido::test::makeTempFolder("colour-exif");
    struct Case {
        const char* what;
        unsigned colourSpace;
        const char* index;
        bool adobe;
    };
    // None of these files has an ICC profile, so the EXIF data alone decides. An uncalibrated
    // picture counts as Adobe RGB only with the index R03; the value 2 is enough without an index.
    const Case cases[] = {
        {"uncalibrated, R03", 0xFFFF, "R03", true},
        {"uncalibrated, R98", 0xFFFF, "R98", false},
        {"uncalibrated, no index", 0xFFFF, nullptr, false},
        {"sRGB", 1, "R98", false},
        {"Adobe RGB of older cameras", 2, nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            writeJpegWithExifColour(folder + "/exif" + std::to_string(n++) + ".jpg", c.colourSpace, c.index);
        const QImage loaded = LVLoadCGImage(path.c_str());
        ASSERT_FALSE(loaded.isNull());
        for (int i = 0; i < 4; ++i) {
            const QRgb stored = storedPixel(path, i);
            EXPECT_TRUE(within(patchPixel(loaded, i), c.adobe ? managed(kSpaces[0], stored) : QColor(stored), 3));
        }
    }
}

TEST(PictureColour, ATurnedPhotoAndItsCameraThumbnailKeepTheProfile)
{
    // Qt forgets the profile when it turns a picture by its EXIF orientation;
    // the loader reads it from the file.
    const std::string folder = zido::test::makeTempFolder("colour-turned");
    QImage photo = patches();
    photo.setColorSpace(QColorSpace::AdobeRgb);
    // Made from fresh patches, so it carries no tag of its own: its colours can only come out
    // right if the loader applies the photo's profile to it. Each patch is 32 pixels wide here.
    QImage thumb = patches().scaled(128, 32);
    const std::string path = folder + "/turned.jpg";
    // Orientation 6 asks for a quarter turn clockwise on display, which is why the wide 256x64
    // photo is expected as 64x256 and the 128x32 thumbnail as 32x128.
    ASSERT_TRUE(exiffix::writeJpegWithThumbnail(QString::fromStdString(path), photo, thumb, 6, 100));
    QImage stored = QImageReader(QString::fromStdString(path)).read(); // not turned, not converted
    const QImage loaded = LVLoadCGImage(path.c_str());
    ASSERT_EQ(loaded.size(), QSize(kPatchSide, kPatchSide * 4));
    const QImage embedded = LVLoadEmbeddedThumbnail(path.c_str(), 16);
    ASSERT_EQ(embedded.size(), QSize(32, 128));
    for (int i = 0; i < 4; ++i) {
        const QRgb s = stored.pixel(i * kPatchSide + kPatchSide / 2, kPatchSide / 2);
        // Turned a quarter clockwise: patch i is now row i from the top.
        EXPECT_TRUE(within(loaded.pixel(kPatchSide / 2, i * kPatchSide + kPatchSide / 2), managed(kSpaces[0], s), 3));
        // The thumbnail is compared with the photo's stored pixel, not with one of its own, and is
        // allowed 4 levels instead of 3.
        EXPECT_TRUE(within(embedded.pixel(16, i * 32 + 16), managed(kSpaces[0], s), 4)) << "thumbnail patch " << i;
    }
}

TEST(PictureColour, AProfileThatCannotBeUsedKeepsThePixelsAndIsLoggedOnce)
{
    const std::string folder = zido::test::makeTempFolder("colour-bad");
    const QByteArray main = patchesJpeg();
    // An ICC segment starts with this zero-ended name, then the number of the chunk and the count
    // of chunks. Both are 1, so the header is well formed and only the profile after it is
    // unreadable.
    QByteArray app2("ICC_PROFILE\0", 12);
    app2.append(char(1));
    app2.append(char(1));
    app2.append(QByteArray(200, 'x')); // no profile Qt can read
    const QByteArray out = exiffix::withSegment(main, 0xE2, app2);
    const std::string path = folder + "/bad-profile.jpg";
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(out) == out.size());
    f.close();

    // Made before the first load, since its constructor empties the list. From here on the lines
    // come from the two loads below.
    modeltest::LogCapture log;
    for (int run = 0; run < 2; ++run) {
        // The second run asks for another reduction, yet the complaint about this file may still
        // be logged just once for both.
        const QImage loaded = LVLoadCGImageReduced(path.c_str(), run ? 2 : 1);
        ASSERT_FALSE(loaded.isNull());
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(within(patchPixel(loaded, i), QColor(storedPixel(path, i)), 1));
    }
    int said = 0;
    // Each comparison counts as 0 or 1, so said is the number of lines that name both the problem
    // and the file.
    for (const std::string& line : log.lines())
        said += line.find("colour profile") != std::string::npos && line.find("bad-profile.jpg") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST(PictureColour, DiskCacheThumbnailsMadeBeforeConversionAreMadeAgain)
{
    const std::string root = zido::test::makeTempFolder("colour-cache");
    LVThumbnailDiskCache cache(root + "/thumbnails");
    const std::string file = root + "/photo.jpg";
    QImage thumb(8, 8, QImage::Format_RGB32);
    thumb.fill(Qt::green);
    OVFileStamp stamp;
    stamp.size = 4096;
    // The stamp counts nanoseconds: 1234 seconds here, matching the Thumb::MTime text written
    // below.
    stamp.modified = 1234LL * 1000000000LL;
    ASSERT_TRUE(cache.write(file, stamp, 128, thumb));
    EXPECT_FALSE(cache.read(file, stamp, 128).isNull());

    struct Case {
        const char* software;
        bool used;
    };
    // Another program's thumbnail is used as before; ours without the mark is old.
    for (const Case& c : {Case{"Zidorazi", false}, Case{"Another Viewer", true}}) {
        SCOPED_TRACE(c.software);
        QImage old = thumb;
        old.setText("Thumb::URI", QString::fromStdString(LVThumbnailDiskCache::uriOf(file)));
        old.setText("Thumb::MTime", "1234");
        old.setText("Software", c.software);
        // Saved straight to the cache's own path, past cache.write, so the file holds exactly the
        // texts set here. The URI and time match the photo in both cases, which leaves Software to
        // decide whether read accepts it. The second case overwrites the file of the first.
        ASSERT_TRUE(old.save(QString::fromStdString(cache.pathFor(file, 128)), "png"));
        EXPECT_EQ(cache.read(file, stamp, 128).isNull(), !c.used);
    }
}

TEST(PictureColour, CutOffPictureFiles)
{
    const std::string folder = zido::test::makeTempFolder("cut");
    QImage photo(320, 240, QImage::Format_RGB32);
    // A pattern that changes at every pixel keeps the compressed data large, so cutting a file in
    // half loses real picture data.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
    auto encoded = [&](const char* format, bool progressive) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setProgressiveScanWrite(progressive);
        writer.write(photo);
        return bytes;
    };
    const QByteArray jpeg = encoded("jpeg", false);
    const QByteArray progressive = encoded("jpeg", true);
    const QByteArray png = encoded("png", false);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool cut;
    };
    // Cut off means that picture data is missing. The last 2 bytes of a JPEG are its end marker
    // and the last 12 of a PNG its empty end chunk (length, type and checksum, 4 bytes each), so
    // losing those does not count. Extra bytes after the end and a file that is no picture do not
    // count either.
    const Case cases[] = {
        {"whole.jpg", jpeg, false},
        {"half.jpg", jpeg.left(jpeg.size() / 2), true},
        {"no-end-marker.jpg", jpeg.left(jpeg.size() - 2), false}, // whole but for its end marker
        {"trailing-data.jpg", jpeg + QByteArray(5000, '\x42'), false},
        {"whole-progressive.jpg", progressive, false},
        {"half-progressive.jpg", progressive.left(progressive.size() / 2), true},
        {"whole.png", png, false},
        {"half.png", png.left(png.size() / 2), true},
        {"no-end-chunk.png", png.left(png.size() - 12), false},
        {"text.png", QByteArray("not a picture at all, but long enough"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.bytes) == c.bytes.size());
        f.close();
        EXPECT_EQ(LVPictureFileIsCutOff(path.c_str()), c.cut);
    }
    EXPECT_FALSE(LVPictureFileIsCutOff((folder + "/missing.jpg").c_str()));
}

} // namespace

// Bytes that end where a page without access begins: a read past their end
// stops the test in every build, not only under the sanitizer (which can
// miss a wide read that only starts inside).
class GuardedBytes {
public:
    GuardedBytes()
    {
        m_page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        // Both pages come from one mapping, which guarantees that the second follows the first
        // directly. Only the second is then closed to access.
        m_base = static_cast<char*>(::mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base != MAP_FAILED)
            ::mprotect(m_base + m_page, m_page, PROT_NONE);
    }
    ~GuardedBytes()
    {
        if (m_base != MAP_FAILED)
            ::munmap(m_base, 2 * m_page);
    }
    bool ok() const { return m_base != MAP_FAILED; }
    // The first n bytes of data, placed to end at the guard.
    QByteArray put(const QByteArray& data, int n)
    {
        char* at = m_base + m_page - n;
        std::memcpy(at, data.constData(), static_cast<size_t>(n));
        // fromRawData refers to the page without copying; a copy would lie on the heap, away from
        // the guard. The array is therefore valid only until the next put, which overwrites the
        // page, or until this object is destroyed.
        return QByteArray::fromRawData(at, n);
    }

private:
    size_t m_page = 0;
    // mmap reports failure with MAP_FAILED, not null, so the same value stands for no mapping in
    // ok and in the destructor.
    char* m_base = static_cast<char*>(MAP_FAILED);
};

// The colour reader gets whatever part of a file's head was read: every cut
// of a head (inside an APP2 profile header, inside EXIF, inside a marker)
// is read within its bytes, and the whole head still gives the profile.
TEST(PictureColour, EveryCutOfAJpegHeadIsReadInsideIt)
{
    QImage tagged(32, 16, QImage::Format_RGB32);
    tagged.fill(qRgb(40, 200, 90));
    tagged.setColorSpace(QColorSpace::AdobeRgb);
    QByteArray profiled;
    QBuffer buffer(&profiled);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(tagged));
    const std::string exifPath =
        writeJpegWithExifColour(zido::test::makeTempFolder("colour-cut") + "/exif.jpg", 0xFFFF, "R03");
    QFile exifFile(QString::fromStdString(exifPath));
    ASSERT_TRUE(exifFile.open(QIODevice::ReadOnly));
    const QByteArray exif = exifFile.readAll();
    // A head that ends seven bytes in, inside the APP2 header.
    const QByteArray sevenBytes = QByteArray::fromHex("ffd8ffe2001049");
    struct Case {
        const char* what;
        QByteArray file;
        bool wholeGivesAdobe;
    };
    const Case cases[] = {
        {"ICC profile in APP2", profiled, true},
        {"EXIF colour space", exif, true},
        {"seven bytes, cut in the APP2 header", sevenBytes, false},
    };
    GuardedBytes guarded;
    ASSERT_TRUE(guarded.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // put needs the whole file to fit into one page, and 4096 bytes is the smallest page size
        // in common use.
        ASSERT_LT(c.file.size(), 4096);
        // Starts with no bytes at all and ends with the complete file. The shorter cuts have no
        // expected answer: they pass if the reader stays inside its bytes. Only the last round
        // checks the colour, for the files that declare Adobe RGB.
        for (int n = 0; n <= c.file.size(); ++n) {
            const LVDeclaredColour colour = LVJpegDeclaredColour(guarded.put(c.file, n));
            if (n == c.file.size() && c.wholeGivesAdobe) {
                EXPECT_TRUE(colour.space.isValid());
                EXPECT_EQ(colour.space.primaries(), QColorSpace::Primaries::AdobeRgb);
            }
        }
    }
}
