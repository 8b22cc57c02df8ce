/*
 * Exercises OVHandleImage: finding pictures by name, reading them from a path, refusing or
 * reducing oversized ones, and handling raw RGBA buffers. Each test writes its own pictures to
 * scoped resources or a temporary folder, or builds them in memory, then compares size, colour or
 * null state. Two tests patch the size fields of small encoded files, so huge dimensions can be
 * claimed without allocating the pixels. Buffers obtained from the helpers are given back through
 * ReleseRGBABitmapData.
 */
#include "OVHandleImage.h"

#include "MenuTestSupport.h"
#include "TestSupport.h"

#include <QColorSpace>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace {

// Computes the checksum that PNG stores after each chunk, bit by bit and without a table, so that
// a patched header can be made valid again.
uint32_t crc32(const unsigned char* data, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        // The term 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

QImage picture(int w, int h, QColor colour = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(HandleImage, FindsPicturesByExactBaseNameAndExtension)
{
    ScopedResources resources;
    resources.addPicture("Pallenor/frames/Frame01.png", picture(10, 10), "PNG");
    resources.addPicture("Pallenor/Upper.PNG", picture(10, 10), "PNG");
    resources.addPicture("Zidorazi/Photo.jpg", picture(12, 8), "JPG");
    resources.addPicture("Zidorazi/Other.jpeg", picture(12, 8), "JPG");

    struct Case {
        const char* name;
        bool found;
    };
    // The lookup is case-sensitive in both parts: "frame01" misses Frame01.png, and "Upper" misses
    // because its extension is .PNG. A name that already carries the extension also misses, as
    // does a .jpeg file. An empty name finds nothing.
    const Case cases[] = {
        {"Frame01", true}, {"frame01", false}, {"Frame01.png", false}, {"Upper", false},
        {"Photo", true},   {"Other", false},   {"", false},
    };
    // Both lookups must agree on each name, so a change to the matching rule in one has to be made
    // in the other.
    for (const Case& c : cases) {
        EXPECT_EQ(!OVHandleImage::CreateImageSourceWithImageName(c.name).isNull(), c.found) << c.name;
        EXPECT_EQ(!OVHandleImage::CreateThumbnailImageWithImageName(c.name, 100).isNull(), c.found) << c.name;
    }
    EXPECT_TRUE(OVHandleImage::CreateImageSourceWithImageName(nullptr).isNull());
    EXPECT_EQ(OVHandleImage::loadImage("Photo").size(), QSize(12, 8));
    EXPECT_TRUE(OVHandleImage::CreateImageSourceWithImageName("Frame01").path.endsWith("/frames/Frame01.png"));
}

TEST(HandleImage, ThumbnailsComeAtFullSizeAndUpright)
{
    const std::string folder = zido::test::makeTempFolder("pictures");
    const QString big = QString::fromStdString(folder + "/big.jpg");
    ASSERT_TRUE(picture(1920, 1080).save(big, "JPG"));
    // The requested size of 100 does not shrink the result.
    EXPECT_EQ(OVHandleImage::CreateThumbnailImageWithPath(big.toUtf8().constData(), 100).size(), QSize(1920, 1080));

    // A 40 x 20 picture stored with "rotate 90" comes back 20 x 40.
    const QString rotated = QString::fromStdString(folder + "/rotated.jpg");
    QImageWriter writer(rotated, "jpeg");
    // The writer stores the pixels as 40 by 20 plus an orientation tag, so the swapped size shows
    // that the reader applied the tag.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(picture(40, 20)));
    EXPECT_EQ(OVHandleImage::CreateThumbnailImageWithPath(rotated.toUtf8().constData(), 100).size(), QSize(20, 40));

    EXPECT_TRUE(OVHandleImage::CreateThumbnailImageWithPath((folder + "/missing.png").c_str(), 100).isNull());
    EXPECT_TRUE(OVHandleImage::CreateThumbnailImageWithPath(nullptr, 100).isNull());
}

TEST(HandleImage, MenuPicturesComeInSrgb)
{
    // Adobe RGB 200,60,50 is about 232,56,45 in sRGB; sRGB and untagged stay.
    const std::string folder = zido::test::makeTempFolder("menu-colour");
    struct Case {
        const char* name;
        QColorSpace space;
        QColor want;
    };
    const Case cases[] = {
        {"adobe.png", QColorSpace(QColorSpace::AdobeRgb), QColor(232, 56, 45)},
        {"srgb.png", QColorSpace(QColorSpace::SRgb), QColor(200, 60, 50)},
        {"untagged.png", QColorSpace(), QColor(200, 60, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(QColor(200, 60, 50));
        img.setColorSpace(c.space);
        const QString path = QString::fromStdString(folder + "/" + c.name);
        ASSERT_TRUE(img.save(path, "PNG"));
        const QColor got = OVHandleImage::CreateThumbnailImageWithPath(path.toUtf8().constData(), 100).pixelColor(4, 4);
        // A tolerance of 2 per channel allows for rounding in the colour conversion. PNG is
        // lossless, so the file format adds no error of its own.
        EXPECT_LE(std::abs(got.red() - c.want.red()), 2);
        EXPECT_LE(std::abs(got.green() - c.want.green()), 2);
        EXPECT_LE(std::abs(got.blue() - c.want.blue()), 2);
    }
}

TEST(HandleImage, PicturesAboveTheLimitAreNotDecoded)
{
    // A PNG header claiming 20000 x 20000 pixels: refused from the stored size.
    const std::string folder = zido::test::makeTempFolder("huge");
    const QString path = QString::fromStdString(folder + "/huge.png");
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::white);
    ASSERT_TRUE(small.save(path, "PNG"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // PNG numbers are big-endian, and 0x4E20 is 20000. The width starts at byte 16, after the
    // 8-byte signature, the 4-byte chunk length and the 4-byte chunk type.
    const unsigned char size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    bytes.replace(16, 8, reinterpret_cast<const char*>(size), 8); // IHDR width and height
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from byte 12, but not
    // the length field. With the old checksum the file could be rejected as damaged, and the test
    // would pass without reaching the size limit.
    const uint32_t crc = crc32(reinterpret_cast<const unsigned char*>(bytes.constData()) + 12, 17);
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    bytes.replace(29, 4, crcBytes, 4);
    // Reading left the position at the end, so without the seek the patched bytes would be
    // appended after the old ones. Closing then flushes them before the file is opened again by
    // path.
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_TRUE(OVHandleImage::CreateThumbnailImageWithPath(path.toUtf8().constData(), 100).isNull());
}

TEST(HandleImage, BitmapsAreRgbaBuffersOfWidthTimesFourTimesHeight)
{
    unsigned char* data = OVHandleImage::CreateRGBABitmapData(852, 480);
    QImage context = OVHandleImage::CreateRGBABitmapContext(852, 480, data);
    EXPECT_EQ(context.sizeInBytes(), 1635840);
    // The image wraps the caller's buffer without copying it: 852 * 4 * 480 gives the 1635840
    // bytes above.
    EXPECT_EQ(context.bits(), data);
    EXPECT_EQ(context.format(), QImage::Format_RGBA8888_Premultiplied);
    // The image is dropped before its buffer is released, so nothing refers to freed memory.
    // Releasing null is accepted.
    context = QImage();
    OVHandleImage::ReleseRGBABitmapData(data);
    OVHandleImage::ReleseRGBABitmapData(nullptr);

    // The 4 by 4 picture is drawn into a new 2 by 3 buffer that the caller must release. Bytes 0
    // and 3 are the red and alpha of the first pixel.
    unsigned char* pixels = OVHandleImage::RequestImagePixelData(picture(4, 4, Qt::red), COVSizeEx(2, 3));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[3], 255);
    OVHandleImage::ReleseRGBABitmapData(pixels);

    // The rectangles count y from the bottom, so the red 5 by 5 square at the origin covers rows 5
    // to 9 of the ten-row result, and the top right corner stays blue.
    const QImage combined = OVHandleImage::combiningImage(picture(20, 10, Qt::blue), COVRectEx(0, 0, 20, 10),
                                                          picture(2, 2, Qt::red), COVRectEx(0, 0, 5, 5));
    EXPECT_EQ(combined.pixel(1, 9), QColor(Qt::red).rgba());  // lower left after the flip
    EXPECT_EQ(combined.pixel(19, 0), QColor(Qt::blue).rgba());
}

// Menu pictures stay within the decode bound: a JPEG whose header says 108
// megapixels is read at half its size, one past 200 megapixels and a PNG
// past the bound are not read at all.
TEST(HandleImage, LargePicturesAreReadReducedOrRefusedByTheirHeader)
{
    const std::string dir = zido::test::makeTempFolder("menu-large");
    // Saves a small JPEG and overwrites the dimensions in its header, returning an empty path if
    // any step fails. JPEG headers carry no checksum, so nothing else needs updating.
    auto claiming = [&](const char* name, int width, int height) {
        QImage small(64, 48, QImage::Format_RGB32);
        small.fill(qRgb(90, 140, 200));
        const QString path = QString::fromStdString(dir + "/" + name);
        if (!small.save(path, "JPEG"))
            return QString();
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return QString();
        QByteArray bytes = file.readAll();
        // FF C0 marks the baseline frame header. Two length bytes and one precision byte follow
        // it, so the height is at offset 5 and the width, which comes second, at offset 7.
        const qsizetype sof = bytes.indexOf("\xFF\xC0");
        if (sof < 0)
            return QString();
        bytes[sof + 5] = char(height >> 8);
        bytes[sof + 6] = char(height & 0xFF);
        bytes[sof + 7] = char(width >> 8);
        bytes[sof + 8] = char(width & 0xFF);
        // The path is returned only when the whole file was rewritten. The QFile closes as the
        // lambda returns, so the data is flushed before readPicture opens it.
        return file.seek(0) && file.write(bytes) == bytes.size() ? path : QString();
    };
    // These claim 108 and 240 megapixels, one on each side of the 200 megapixel limit.
    const QString phone = claiming("phone.jpg", 12000, 9000), huge = claiming("huge.jpg", 20000, 12000);
    ASSERT_FALSE(phone.isEmpty());
    ASSERT_FALSE(huge.isEmpty());
    EXPECT_EQ(OVHandleImage::readPicture(phone).size(), QSize(6000, 4500));
    EXPECT_TRUE(OVHandleImage::readPicture(huge).isNull());
    // This picture really has its 72 million pixels, but at one bit each they take about 9 MB. It
    // is smaller than the JPEG accepted above, yet as a PNG it is refused, not reduced.
    QImage wide(9000, 8000, QImage::Format_Mono);
    wide.fill(0);
    const QString png = QString::fromStdString(dir + "/wide.png");
    ASSERT_TRUE(wide.save(png));
    EXPECT_TRUE(OVHandleImage::readPicture(png).isNull());
}

} // namespace
