// Video and audio frames, and PCM conversion.
#include "OVCodecs/COVAudioFrame.h"
#include "OVCodecs/COVVideoFrame.h"
#include "OVCodecs/OVResample.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

TEST(COVVideoFrame, NewFrameIsAllZeroAndPaintingWritesRgbxInMemoryOrder)
{
    COVVideoFrame f(8, 6, 30);
    ASSERT_EQ(f.GetDataSize(), 8 * 6 * 4);
    EXPECT_EQ(f.GetTimestamp(), 0);
    for (int i = 0; i < f.GetDataSize(); ++i)
        ASSERT_EQ(f.GetPanelData(0)[i], 0) << i;

    QPainter* p = f.GetGraphicContextRef();
    ASSERT_NE(p, nullptr);
    p->fillRect(QRect(0, 0, 2, 1), QColor(10, 20, 30)); // Qt's top-left origin
    EXPECT_EQ(f.GetGraphicContextRef(), nullptr); // one painter at a time
    // The painter goes back before the pixels are read, and only then will the frame hand out
    // another, as the end of this test checks.
    f.ReleaseGraphicContextRef(p);
    const unsigned char* px = f.GetPanelData(0);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[2], 30);
    EXPECT_EQ(px[3], 255);
    // Pixels the painter did not touch stay black, with the fourth byte at 255.
    const unsigned char* last = px + f.GetDataSize() - 4;
    EXPECT_EQ(last[0] | last[1] | last[2], 0);
    EXPECT_EQ(last[3], 255);

    // A frame without a size has no pixels to paint on, so it gives null instead of a painter.
    EXPECT_EQ(COVVideoFrame().GetGraphicContextRef(), nullptr);
    QPainter* again = f.GetGraphicContextRef();
    ASSERT_NE(again, nullptr);
    f.ReleaseGraphicContextRef(again);
}

// Frames of a slideshow's size reuse the buffers of frames gone before; a
// reused buffer must come back black and transparent like a new one.
TEST(COVVideoFrame, ReusedBuffersComeBackCleared)
{
    const unsigned char* before = nullptr;
    {
        COVVideoFrame painted(720, 480, 30);
        // Every byte is made non-zero so that a buffer reused without clearing shows up in the
        // count below.
        std::memset(painted.GetPanelData(0), 0x7f, static_cast<size_t>(painted.GetDataSize()));
        // Only the address is kept. The frame ends with this scope, so the pointer is compared
        // later but never read through.
        before = painted.GetPanelData(0);
    }
    COVVideoFrame next(720, 480, 30);
    EXPECT_EQ(next.GetPanelData(0), before); // the same memory, not a new allocation
    COVVideoFrame resized(16, 16, 30);
    resized.FillBlack();
    std::memset(resized.GetPanelData(0), 0x7f, static_cast<size_t>(resized.GetDataSize()));
    // The frame grows from 1024 bytes to 1382400. next is still alive and holds the first buffer,
    // so this one must come from elsewhere, and the 0x7f bytes must not survive the change.
    resized.SetDisplayFormat(720, 480, 30); // grows into a kept or a new buffer
    for (const COVVideoFrame* f : {&next, &resized}) {
        int nonZero = 0;
        // Counting first gives one failure per frame rather than one for each of its 1382400
        // bytes.
        for (int i = 0; i < f->GetDataSize(); ++i)
            nonZero += f->GetPanelData(0)[i] != 0;
        EXPECT_EQ(nonZero, 0);
    }
}

TEST(COVVideoFrame, ImageCopyKeepsByteOrderAndIsOpaque)
{
    COVVideoFrame f(4, 2);
    unsigned char* px = f.GetPanelData(0);
    px[4] = 200; px[5] = 100; px[6] = 50; // second pixel, fourth byte left 0
    const QImage image = f.ConvertToCGImage();
    ASSERT_EQ(image.format(), QImage::Format_RGBX8888);
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(200, 100, 50));
    EXPECT_EQ(image.constBits()[4], 200);
    EXPECT_EQ(image.constBits()[7], 255);
    // The frame itself is not changed by the copy.
    EXPECT_EQ(px[7], 0);

    // A black frame drawn over something stays black, not transparent.
    QImage target(4, 2, QImage::Format_ARGB32_Premultiplied);
    // White would show through if the zero fourth byte of a new frame were taken as alpha.
    target.fill(Qt::white);
    {
        // The inner scope ends the painter before the target's pixels are read.
        QPainter p(&target);
        p.drawImage(0, 0, COVVideoFrame(4, 2).ConvertToCGImage());
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(0, 0, 0));
    // So does the view of the pixels.
    COVVideoFrame black(4, 2);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        // black is a named frame that outlives the drawing, so the pixels behind the view stay
        // valid until the painter is done.
        p.drawImage(0, 0, black.ImageView());
    }
    EXPECT_EQ(target.pixelColor(3, 1), QColor(0, 0, 0));
}

TEST(COVVideoFrame, CopyFrameCopiesIntoAnEmptyFrameAndDetaches)
{
    COVVideoFrame src(3, 2);
    src.GetPanelData(0)[0] = 77;
    src.SetTimestamp(400000);
    src.SetSampleRatio(10, 11);
    COVVideoFrame dst;
    ASSERT_TRUE(dst.IsEmpty());
    ASSERT_TRUE(dst.CopyFrame(&src));
    EXPECT_EQ(dst.GetFrameWidth(), 3);
    EXPECT_EQ(dst.GetFrameHeight(), 2);
    EXPECT_EQ(dst.GetTimestamp(), 400000);
    EXPECT_EQ(dst.GetSampleRatioNum(), 10);
    EXPECT_EQ(dst.GetPanelData(0)[0], 77);
    // Writing to the copy must not reach the source, which shows that the two do not share pixels.
    dst.GetPanelData(0)[0] = 1;
    EXPECT_EQ(src.GetPanelData(0)[0], 77);
    EXPECT_FALSE(dst.CopyFrame(nullptr));
    EXPECT_EQ(dst.GetFrameWidth(), 3);

    // Refused formats leave the frame as it was.
    EXPECT_FALSE(dst.SetDisplayFormat(4, 4, 31));
    // At four bytes a pixel this would take 40,000,000,000 bytes, more than a 32-bit int can
    // count.
    EXPECT_FALSE(dst.SetDisplayFormat(100000, 100000, 30));
    EXPECT_EQ(dst.GetFrameWidth(), 3);
}

TEST(COVAudioFrame, BufferGrowsAndFormatIsCompared)
{
    COVAudioFrame f(44100, OV_SAMPLE_FMT_S16, 2);
    EXPECT_EQ(f.GetDataSize(), 0);
    EXPECT_EQ(f.GetDataPointer(), nullptr);
    f.SetDecodeDataSize(8);
    f.GetDataPointer()[0] = 9;
    f.SetDecodeDataSize(4608);
    // Growing from 8 to 4608 bytes must carry over what was already written.
    EXPECT_EQ(f.GetDataPointer()[0], 9);
    EXPECT_GE(f.GetDataBufSize(), 4608);
    EXPECT_EQ(f.GetSampleCount(), 1152);
    // A smaller size changes only the count of valid bytes; the buffer keeps its room.
    f.SetDecodeDataSize(4);
    EXPECT_EQ(f.GetDataSize(), 4);
    EXPECT_GE(f.GetDataBufSize(), 4608);
    EXPECT_FALSE(f.NeedResample(44100, 1, 2));
    // Rate, sample format and channel count are each changed alone, since a difference in one is
    // enough to need conversion.
    EXPECT_TRUE(f.NeedResample(48000, 1, 2));
    EXPECT_TRUE(f.NeedResample(44100, 0, 2));
    EXPECT_TRUE(f.NeedResample(44100, 1, 1));
    EXPECT_EQ(OVGetBitsPerSampleFormat(1), 16);
    EXPECT_EQ(OVGetBitsPerSampleFormat(0), 8);
    EXPECT_EQ(f.GetBitsPerSampleFormat(), 16);
}

TEST(OVResample, FortyEightKilohertzMonoToCdStereo)
{
    // 0.2 s of a 1 kHz tone at 48 kHz mono.
    COVAudioFrame f(48000, OV_SAMPLE_FMT_S16, 1);
    f.SetDecodeDataSize(9600 * 2);
    auto* in = reinterpret_cast<int16_t*>(f.GetDataPointer());
    for (int i = 0; i < 9600; ++i)
        in[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0)));
    f.SetTimestamp(261224);

    // An unknown sample format, here 7, gives null rather than a context.
    ASSERT_EQ(OVGetResampleContext(48000, 7, 1, 44100, 1, 2), nullptr);
    // The context itself is valid, but it expects 22050 Hz while the frame holds 48000 Hz, so the
    // refusal has to come from Resample comparing the two.
    OVResampleContext* wrong = OVGetResampleContext(22050, 1, 1, 44100, 1, 2);
    ASSERT_NE(wrong, nullptr);
    EXPECT_FALSE(f.Resample(wrong)); // does not fit the frame: nothing changes
    EXPECT_EQ(f.GetSampleRate(), 48000);
    EXPECT_EQ(f.GetDataSize(), 19200);
    OVFreeResampleContext(wrong);

    OVResampleContext* ctx = OVGetResampleContext(48000, 1, 1, 44100, 1, 2);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(f.Resample(ctx));
    EXPECT_FALSE(f.NeedResample(44100, 1, 2));
    EXPECT_EQ(f.GetTimestamp(), 261224);
    const int n = f.GetSampleCount();
    // 9600 samples at 48 kHz become 9600 * 44100 / 48000 = 8820 at 44.1 kHz.
    EXPECT_LE(n, 8820);
    EXPECT_GT(n, 8820 - 64); // the converter may hold back a few samples
    const auto* out = reinterpret_cast<const int16_t*>(f.GetDataPointer());
    double worst = 0;
    // The first and last 200 samples are left out, because a resampling filter lacks neighbours at
    // the ends of the signal.
    for (int i = 200; i < n - 200; ++i) {
        ASSERT_EQ(out[2 * i], out[2 * i + 1]);
        const double want = 10000 * std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0);
        worst = std::max(worst, std::abs(out[2 * i] - want));
    }
    // The bound checks timing as well as level. The tone changes by up to about 1425 from one
    // sample to the next, so a shift of a single sample would already exceed 150.
    EXPECT_LT(worst, 150.0);
    OVFreeResampleContext(ctx);
    // Freeing null must be harmless, so callers need no check of their own.
    OVFreeResampleContext(nullptr);
}

// Unsigned 8-bit sound is centred on 128, so 128 becomes 0 and 192 becomes (192 - 128) * 256 =
// 16384. Different values left and right also show channels that were mixed or swapped.
TEST(OVResample, EightBitToSixteenBit)
{
    COVAudioFrame f(44100, OV_SAMPLE_FMT_U8, 2);
    f.SetDecodeDataSize(2000);
    for (int i = 0; i < 2000; i += 2) {
        f.GetDataPointer()[i] = 128; // silence
        f.GetDataPointer()[i + 1] = 192;
    }
    OVResampleContext* ctx = OVGetResampleContext(44100, 0, 2, 44100, 1, 2);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(f.Resample(ctx));
    // The context is freed before the samples are read, so the converted data must belong to the
    // frame.
    OVFreeResampleContext(ctx);
    EXPECT_EQ(f.GetSampleFormat(), OV_SAMPLE_FMT_S16);
    // The 2000 one-byte samples stay 2000 in number, as the rate is the same, but take two bytes
    // each.
    ASSERT_EQ(f.GetDataSize(), 4000);
    const auto* s = reinterpret_cast<const int16_t*>(f.GetDataPointer());
    EXPECT_EQ(s[10], 0);
    EXPECT_EQ(s[11], 16384);
}

} // namespace
