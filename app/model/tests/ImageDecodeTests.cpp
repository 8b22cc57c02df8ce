#include "COVImageDecode.h"
#include "LVResourceSupport.h"
#include "LVJpegMemory.h"
#include "DamagedPictures.h"
#include "LargePhotos.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int64_t> videoStamps(COVImageDecode& src, int maxFrames = 1000)
{
    std::vector<int64_t> out;
    while (COVVideoFrame* f = src.GetNextVideoFrame()) {
        out.push_back(f->GetTimestamp());
        f->SignalSemaSucceed();
        if (static_cast<int>(out.size()) > maxFrames)
            break;
    }
    return out;
}

TEST(COVImageDecode, FitRectangles)
{
    struct Case {
        double w, h, x, y, dw, dh;
    };
    const Case cases[] = {
        {1600, 1200, 40, 0, 640, 480}, {1920, 1080, 0, 37.5, 720, 405}, {720, 480, 0, 0, 720, 480},
    };
    for (const auto& c : cases) {
        double x, y, dw, dh;
        COVImageDecode::fitRect(c.w, c.h, 720, 480, &x, &y, &dw, &dh);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(dw, c.dw);
        EXPECT_DOUBLE_EQ(dh, c.dh);
    }
}

TEST(COVImageDecode, FrameCountsStampsSeeksAndRewind)
{
    QImage pic(1600, 1200, QImage::Format_RGB32);
    pic.fill(Qt::red);
    COVImageDecode src(pic);
    src.setIsUseSingeFrame(true);
    auto stamps = videoStamps(src);
    ASSERT_EQ(stamps.size(), 51u);
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_EQ(stamps[i], int64_t(i) * 400000);
    // After the null the stream starts again at 0.
    EXPECT_EQ(src.GetNextVideoFrame()->GetTimestamp(), 0);

    src.SeekMediaFile(1000000);
    EXPECT_EQ(src.GetNextVideoFrame()->GetTimestamp(), 1000000);
    EXPECT_EQ(src.GetNextVideoFrame()->GetTimestamp(), 1400000);
    src.SeekMediaFile(0);
    EXPECT_EQ(src.GetNextVideoFrame()->GetTimestamp(), 0);
    EXPECT_EQ(src.GetNextVideoFrame()->GetTimestamp(), 0);
    EXPECT_EQ(src.GetNextVideoFrame()->GetTimestamp(), 400000);
    src.SeekMediaFile(20000000);
    EXPECT_EQ(src.GetNextVideoFrame(), nullptr);

    // The picture fills the middle; the bars at the sides stay black.
    src.SeekMediaFile(0);
    COVVideoFrame* f = src.GetNextVideoFrame();
    const QImage view = f->ConvertToCGImage();
    EXPECT_EQ(view.pixelColor(360, 240), QColor(255, 0, 0));
    EXPECT_EQ(view.pixelColor(10, 240), QColor(0, 0, 0));

    int audio = 0;
    int64_t last = 0;
    while (COVAudioFrame* a = src.GetNextAudioFrame()) {
        ++audio;
        EXPECT_EQ(a->GetDataSize(), 4608);
        EXPECT_EQ(a->GetTimestamp(), last + 261224);
        last = a->GetTimestamp();
    }
    EXPECT_EQ(audio, 77);
}

TEST(COVImageDecode, MissingOrCorruptPictureGivesBlackFramesAndALogLine)
{
    modeltest::LogCapture log;
    const std::string dir = zido::test::makeTempFolder("pics");
    ASSERT_TRUE(zido::test::writeFile(dir + "/corrupt.jpg", "not a jpeg at all"));
    for (const std::string& path : {dir + "/missing.jpg", dir + "/corrupt.jpg"}) {
        COVImageDecode src(path.c_str());
        COVVideoFrame* f = src.GetNextVideoFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->ConvertToCGImage().pixelColor(360, 240), QColor(0, 0, 0));
    }
    EXPECT_TRUE(log.contains("missing.jpg is missing"));
    EXPECT_TRUE(log.contains("corrupt.jpg cannot be read"));
}

TEST(LVLoadCGImage, RefusesPicturesAboveTheBoundButReadsLargePhotos)
{
    modeltest::LogCapture log;
    const std::string dir = zido::test::makeTempFolder("big");
    // A 9000 x 8000 PNG (72 MP) is refused before decoding.
    QImage huge(9000, 8000, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(QString::fromStdString(dir + "/huge.png")));
    EXPECT_TRUE(LVLoadCGImage((dir + "/huge.png").c_str()).isNull());
    EXPECT_TRUE(log.contains("too large"));
    // 8000 x 6000 (48 MP) still loads, beyond Qt's default allocation limit.
    QImage large(8000, 6000, QImage::Format_Mono);
    large.fill(1);
    ASSERT_TRUE(large.save(QString::fromStdString(dir + "/large.png")));
    EXPECT_EQ(LVLoadCGImage((dir + "/large.png").c_str()).size(), QSize(8000, 6000));
}

// A JPEG is taken up to 200 megapixels and decoded by DCT scaling at the
// first reduction within the decode bound, whatever size was asked for; a
// progressive one holds the coefficients of its whole picture, up to what a
// 200 MP photo of full-size colour needs. A header declaring more pixels, or
// more than its file could code, is refused before anything is decoded.
TEST(LVLoadCGImage, LargeJpegsAreDecodedReducedWithinTheBound)
{
    modeltest::LogCapture log;
    const std::string dir = zido::test::makeTempFolder("large-jpeg");
    // Small JPEGs whose frame headers say they are large: 240 MP, and 192 MP
    // stored progressive (whose decoder would hold 576 MB of coefficients
    // at any output size, which its few kilobytes cannot code).
    ASSERT_TRUE(zido::test::writeFile(dir + "/claims-240mp.jpg",
                                      modeltest::claimingJpeg(20000, 12000, false).toStdString()));
    ASSERT_TRUE(zido::test::writeFile(dir + "/claims-192mp-progressive.jpg",
                                      modeltest::claimingJpeg(16000, 12000, true).toStdString()));
    const LVJpegHold claimed = LVJpegFileHold((dir + "/claims-192mp-progressive.jpg").c_str());
    EXPECT_GT(claimed.coefficientBytes, 500LL << 20);
    EXPECT_GT(claimed.leastCodedBytes, 100LL << 10);
    EXPECT_EQ(LVJpegFileHold((dir + "/claims-240mp.jpg").c_str()).coefficientBytes, 0);
    // As cjpeg -progressive -sample 1x1 writes a 45 MP photo: 260 MB of coefficients.
    modeltest::LargeJpegCoding coding;
    coding.progressive = coding.fullChroma = coding.shaded = true;
    ASSERT_TRUE(modeltest::writeLargeJpeg(dir + "/progressive-444-45mp.jpg", 8256, 5504, coding));
    EXPECT_GT(LVJpegFileHold((dir + "/progressive-444-45mp.jpg").c_str()).coefficientBytes, 256LL << 20);

    struct Case {
        const char* name;
        QSize stored;
        int asked;
        QSize decoded; // empty: refused
    };
    const Case cases[] = {
        {"108mp.jpg", {12000, 9000}, 1, {6000, 4500}},
        {"108mp.jpg", {12000, 9000}, 8, {1500, 1125}},
        {"200mp.jpg", {16320, 12240}, 1, {8160, 6120}},
        {"progressive-444-45mp.jpg", {8256, 5504}, 4, {2064, 1376}},
        {"claims-240mp.jpg", {20000, 12000}, 1, {}},
        {"claims-192mp-progressive.jpg", {16000, 12000}, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " asked 1/" << c.asked);
        const std::string path = dir + "/" + c.name;
        if (!QFileInfo::exists(QString::fromStdString(path))) {
            ASSERT_TRUE(modeltest::writeLargeJpeg(path, c.stored.width(), c.stored.height()));
        }
        EXPECT_EQ(LVPictureFileSizeRefusal(path.c_str(), c.stored, "jpeg").empty(), !c.decoded.isEmpty());
        ASSERT_TRUE(modeltest::resetPeakMemory());
        const long peakBefore = modeltest::peakMegabytes();
        QSize full;
        const QImage loaded = LVLoadCGImageReduced(path.c_str(), c.asked, &full);
        std::printf("%s at 1/%d: %s, peak memory %ld MB above the start\n", c.name, c.asked,
                    loaded.isNull() ? "refused" : "loaded", modeltest::peakMegabytes() - peakBefore);
        if (c.decoded.isEmpty()) {
            EXPECT_TRUE(loaded.isNull());
            // Refused from its header: nothing near what it claims.
            EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 50);
        } else {
            EXPECT_EQ(loaded.size(), c.decoded);
            EXPECT_EQ(full, c.stored);
            // The photo's bands, upper and lower half.
            EXPECT_GT(qGreen(loaded.pixel(loaded.width() / 16, loaded.height() / 4)), 150);
            EXPECT_GT(qBlue(loaded.pixel(loaded.width() / 16, loaded.height() * 3 / 4)), 150);
        }
    }
    EXPECT_TRUE(log.contains("claims-240mp.jpg is not loaded: the picture is too large (20000 x 12000"));
    EXPECT_TRUE(log.contains("claims-192mp-progressive.jpg is damaged"));
    EXPECT_NE(LVPictureFileSizeRefusal((dir + "/claims-192mp-progressive.jpg").c_str(), {16000, 12000}, "jpeg")
                  .find("file can hold"),
              std::string::npos);
    // Past what a 200 MP photo of full-size colour holds: refused by memory.
    LVJpegHold cmyk;
    cmyk.coefficientBytes = 200LL * 1000 * 1000 / 64 * 4 * 128;
    EXPECT_NE(LVPictureSizeRefusal(QSize(16320, 12240), "jpeg", cmyk).find("too large to decode"), std::string::npos);
    LVJpegHold full444;
    full444.coefficientBytes = 2040LL * 1530 * 3 * 128;
    EXPECT_TRUE(LVPictureSizeRefusal(QSize(16320, 12240), "jpeg", full444).empty());
    // Other types are decoded whole, so the decode bound is theirs.
    EXPECT_FALSE(LVPictureSizeRefusal(QSize(9000, 8000), "png").empty());
    EXPECT_TRUE(LVPictureSizeRefusal(QSize(8000, 8000), "png").empty());
}

} // namespace

namespace {

TEST(LVLoadCGImage, LibraryPicturesAreHalvedUntilTheyFit)
{
    struct Case {
        QSize in, out;
    };
    const Case cases[] = {
        {{4000, 3000}, {2000, 1500}}, {{6000, 4000}, {1500, 1000}}, {{2048, 1000}, {2048, 1000}},
        {{4097, 10}, {1025, 3}}, {{640, 480}, {640, 480}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LVFittingSize(c.in, kLVLibraryPictureSide), c.out) << c.in.width() << "x" << c.in.height();
    const std::string dir = zido::test::makeTempFolder("fit");
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(QString::fromStdString(dir + "/p.jpg"), "JPEG", 85));
    EXPECT_EQ(LVLoadCGImageFitting((dir + "/p.jpg").c_str(), kLVLibraryPictureSide).size(), QSize(2000, 1500));
}

} // namespace
