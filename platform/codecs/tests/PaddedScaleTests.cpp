// swscale into packed rows through a padded frame: every row and the last
// one end where a page without access begins, so a write past them stops
// the test in every build (the sanitizer cannot see writes inside FFmpeg).
#include "GuardedBuffer.h"
#include "OVPaddedScale.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using zido::test::GuardedBuffer;

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A picture of one colour as a JPEG, decoded by FFmpeg's decoder (4:2:0
// full-range YUV, the frames the picture loader's fallback converts).
FramePtr decodedJpeg(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPEG", 95))
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    FramePtr frame(av_frame_alloc());
    bool got = ctx && packet && frame && avcodec_open2(ctx, codec, nullptr) >= 0
               && av_new_packet(packet, int(bytes.size())) >= 0;
    if (got) {
        std::memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
        got = avcodec_send_packet(ctx, packet) >= 0 && avcodec_receive_frame(ctx, frame.get()) >= 0;
    }
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return got ? std::move(frame) : nullptr;
}

TEST(PaddedScale, DecodedPicturesOfEveryNarrowWidthConvertWithinPackedRows)
{
    // The loader's fallback (RGBA, bicubic, also reduced) and the decoder's
    // video frames (RGB0, bilinear).
    struct Case {
        AVPixelFormat format;
        int flags;
        int reduction;
    };
    const Case cases[] = {{AV_PIX_FMT_RGBA, SWS_BICUBIC, 1}, {AV_PIX_FMT_RGB0, SWS_BILINEAR, 1},
                          {AV_PIX_FMT_RGBA, SWS_BICUBIC, 2}};
    const QRgb colour = qRgb(200, 120, 40);
    for (const Case& c : cases) {
        ovav::PaddedScale scale;
        for (int width = 1; width <= 64; ++width) {
            SCOPED_TRACE(testing::Message() << "width " << width << " format " << c.format << " reduced " << c.reduction);
            const FramePtr frame = decodedJpeg(width, 126, colour);
            ASSERT_TRUE(frame);
            const int w = std::max(1, width / c.reduction), h = 126 / c.reduction;
            SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), w, h, c.format,
                                             c.flags, nullptr, nullptr, nullptr);
            ASSERT_NE(sws, nullptr);
            GuardedBuffer rows(size_t(w) * 4 * h);
            ASSERT_NE(rows.data(), nullptr);
            uint8_t* dst[4] = {rows.data()};
            const int stride[4] = {w * 4};
            const bool ran = scale.run(sws, frame->data, frame->linesize, frame->height, c.format, w, h, dst, stride);
            sws_freeContext(sws);
            ASSERT_TRUE(ran);
            // Every pixel is there, the last row's last one too.
            for (int i = 0; i < w * h; ++i) {
                const uint8_t* p = rows.data() + 4 * i;
                ASSERT_NEAR(p[0], qRed(colour), 6) << i;
                ASSERT_NEAR(p[1], qGreen(colour), 6) << i;
                ASSERT_NEAR(p[2], qBlue(colour), 6) << i;
            }
        }
    }
}

// Planes packed one after another (a raw video frame): each plane ends at a
// guard of its own.
TEST(PaddedScale, PackedPlanesOfEveryNarrowWidthGetTheirRowsOnly)
{
    ovav::PaddedScale scale;
    for (int width = 2; width <= 64; width += 2) {
        SCOPED_TRACE(width);
        const int height = 18;
        FramePtr source(av_frame_alloc());
        source->width = width;
        source->height = height;
        source->format = AV_PIX_FMT_RGB0;
        ASSERT_GE(av_frame_get_buffer(source.get(), 64), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(source->data[0] + y * source->linesize[0] + 4 * x, "\xff\xff\xff\x00", 4);
        SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB0, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                         nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        GuardedBuffer y(size_t(width) * height), u(size_t(width / 2) * (height / 2)), v(size_t(width / 2) * (height / 2));
        uint8_t* dst[4] = {y.data(), u.data(), v.data()};
        const int stride[4] = {width, width / 2, width / 2};
        const bool ran = scale.run(sws, source->data, source->linesize, height, AV_PIX_FMT_YUV420P, width, height, dst,
                                   stride);
        sws_freeContext(sws);
        ASSERT_TRUE(ran);
        // White: full luma, neutral chroma, to the last byte of each plane.
        EXPECT_GE(y.data()[width * height - 1], 230);
        EXPECT_NEAR(u.data()[(width / 2) * (height / 2) - 1], 128, 2);
        EXPECT_NEAR(v.data()[(width / 2) * (height / 2) - 1], 128, 2);
    }
}

} // namespace
