// The JPEG decode refuses by itself what the picture limits refuse, from the
// header alone and whatever part or scale is asked for; what they take it
// decodes.
#include "DamagedPictures.h"
#include "LVJpegDecode.h"

#include "OVCoreLib/OVPictureLimits.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A real 64 x 48 JPEG whose frame header claims width x height: the rows
// past its data decode grey.
QByteArray claiming(int width, int height)
{
    QByteArray jpeg = modeltest::encodeJpegWith(modeltest::detailedPicture(64, 48), {});
    // The marker's two bytes, a two-byte length and one precision byte come first, so height sits
    // at offsets 5 and 6 and width at 7 and 8, high byte first: 16000 is 0x3E80, stored as 3E 80.
    // The search needs a baseline file, whose frame marker is FF C0.
    const int sof = int(jpeg.indexOf("\xFF\xC0"));
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

struct Row {
    const char* name;
    int width, height;
    // Divides each side: at 8, 16000 x 12000 comes out as 2000 x 1500.
    int reduction;
    // Left null in the rows that ask for the whole picture.
    QRect clip;
    bool refused;
    QSize result; // when taken
};

TEST(JpegDecodeLimits, TheDecodeRefusesWhatThePictureLimitsRefuseFromTheHeaderAlone)
{
    // Keeps the rows meaningful if the limits change: 256,000,000 pixels must be over the picture
    // limit and 192,000,000 within it, so that 16000 x 12000 is refused only for how much is
    // decoded at once.
    static_assert(16000LL * 16000 > kOVMaxPicturePixels && 16000LL * 12000 <= kOVMaxPicturePixels);
    static_assert(16000LL * 12000 / 4 < kOVMaxDecodedPixels && 16000LL * 12000 > kOVMaxDecodedPixels);
    const std::vector<Row> rows = {
        {"16000 x 16000 whole", 16000, 16000, 1, {}, true, {}},
        {"16000 x 16000 at an eighth", 16000, 16000, 8, {}, true, {}},
        {"16000 x 16000, a region of 8000 x 8000", 16000, 16000, 1, QRect(0, 0, 8000, 8000), true, {}},
        {"16000 x 16000, a region of 16 x 16", 16000, 16000, 1, QRect(0, 0, 16, 16), true, {}},
        {"16000 x 12000 whole: more than is decoded at once", 16000, 12000, 1, {}, true, {}},
        {"16000 x 12000, a region of 9000 x 8000", 16000, 12000, 1, QRect(0, 0, 9000, 8000), true, {}},
        {"16000 x 12000 at an eighth", 16000, 12000, 8, {}, false, QSize(2000, 1500)},
        {"16000 x 12000, a region of 32 x 16", 16000, 12000, 1, QRect(8, 0, 32, 16), false, QSize(32, 16)},
        {"64 x 48 whole", 64, 48, 1, {}, false, QSize(64, 48)},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.filePath("claims.jpg").toStdString();
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(claiming(row.width, row.height));
        // Closing flushes the buffered bytes, which the decode then reads by path.
        file.close();
        const LVJpegDecoded decoded = LVDecodeJpegFile(path.c_str(), row.reduction, row.clip, nullptr);
        if (row.refused) {
            EXPECT_TRUE(decoded.image.isNull());
            EXPECT_FALSE(decoded.stopped);
            // The wording tells a limit's refusal from a failure to open or parse the file.
            EXPECT_NE(decoded.error.find("too large"), std::string::npos) << decoded.error;
        } else {
            EXPECT_EQ(decoded.image.size(), row.result) << decoded.error;
        }
    }
}

} // namespace
