#include "LVPictureFFmpeg.h"

#include "LVDecodeBudget.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureWholeFormats.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVPictureLimits.h"

#include "OVPaddedScale.h"

#include <QColorSpace>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// What a decoder is told to treat as an error: anything it would otherwise
// conceal (a bad code, data that ends early) ends the decode.
constexpr int kLVFFmpegErrorRecognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;

using W = LVPictureWholeness;

// Errors that say nothing against the file: a feature the decoder lacks,
// memory it could not have.
bool notTakenHere(int error)
{
    return error == AVERROR_PATCHWELCOME || error == AVERROR(ENOSYS) || error == AVERROR(ENOMEM);
}

bool frameIsSound(const AVFrame* frame)
{
    return frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
}

enum class FrameResult {
    Sound,  // a frame decoded without an error
    Broken, // the decoder met an error, or marked the frame it gave
    None,   // no frame came (the file ended, or could not be read further)
};

// The first frame of stream index of fmt, decoded by ctx into frame.
FrameResult receiveFrame(AVFormatContext* fmt, int index, AVCodecContext* ctx, AVPacket* pkt, AVFrame* frame)
{
    int got = AVERROR(EAGAIN);
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index != index) {
            av_packet_unref(pkt);
            continue;
        }
        const int sent = avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return FrameResult::Broken;
        got = avcodec_receive_frame(ctx, frame);
        if (got >= 0)
            break;
        if (got != AVERROR(EAGAIN))
            return got == AVERROR_EOF ? FrameResult::None : FrameResult::Broken;
    }
    if (got < 0) {
        const int sent = avcodec_send_packet(ctx, nullptr);
        if (sent < 0 && sent != AVERROR_EOF)
            return FrameResult::Broken;
        got = avcodec_receive_frame(ctx, frame);
        if (got < 0)
            return got == AVERROR_EOF || got == AVERROR(EAGAIN) ? FrameResult::None : FrameResult::Broken;
    }
    return frameIsSound(frame) ? FrameResult::Sound : FrameResult::Broken;
}

// Makes sws read frame's samples in the range the frame declares (a 12-bit
// JPEG's full range, which swscale would take as limited).
void useFrameRange(SwsContext* sws, const AVFrame* frame)
{
    if (frame->color_range != AVCOL_RANGE_JPEG)
        return;
    int *inverse = nullptr, *table = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(sws, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                                 &saturation)
            < 0
        || sourceRange)
        return;
    sws_setColorspaceDetails(sws, inverse, 1, table, targetRange, brightness, contrast, saturation);
}

// frame converted straight to a 1/reduction size, with the profile its
// decoder found (the loader converts from it); *decoded gets its size. Null
// when it cannot be converted.
QImage imageOf(const AVFrame* frame, int reduction, QSize* decoded)
{
    const int width = std::max(1, frame->width / reduction), height = std::max(1, frame->height / reduction);
    QImage img(width, height, QImage::Format_RGBA8888);
    if (img.isNull())
        return QImage();
    SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                     height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        return QImage();
    useFrameRange(sws, frame);
    uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(img.bytesPerLine()), 0, 0, 0};
    // The image's rows are packed: converted through a padded frame.
    ovav::PaddedScale scaled;
    const bool converted = scaled.run(sws, frame->data, frame->linesize, frame->height, AV_PIX_FMT_RGBA, width,
                                      height, dst, dstStride);
    sws_freeContext(sws);
    if (!converted)
        return QImage();
    if (const AVFrameSideData* icc = av_frame_get_side_data(frame, AV_FRAME_DATA_ICC_PROFILE))
        img.setColorSpace(QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(icc->data), static_cast<int>(icc->size))));
    if (decoded)
        *decoded = QSize(frame->width, frame->height);
    return img;
}

// The frame of one packet, draining the decoder where it holds it back; an
// FFmpeg error code when there is none.
int decodeOne(AVCodecContext* ctx, AVPacket* pkt, AVFrame* frame)
{
    int error = avcodec_send_packet(ctx, pkt);
    if (error >= 0) {
        error = avcodec_receive_frame(ctx, frame);
        if (error == AVERROR(EAGAIN) && avcodec_send_packet(ctx, nullptr) >= 0)
            error = avcodec_receive_frame(ctx, frame);
    }
    return error;
}

// Each span of [at, end) outside the fill (in stream order), as kept(from, to);
// false as soon as kept is. Reading and counting go through it alike, so the
// bytes read never outrun the packet counted for them.
template <typename Kept>
bool eachSpanWithoutFill(long long at, long long end, const std::vector<LVJpegFillAt>& fill, Kept kept)
{
    for (const LVJpegFillAt& f : fill) {
        const long long from = std::clamp(f.at, at, end), to = std::clamp(f.at + f.length, at, end);
        if (from > at && !kept(at, from))
            return false;
        at = std::max(at, to);
    }
    return at >= end || kept(at, end);
}

// [at, end) of r into out, but for the fill; false when it cannot all be read.
bool readWithoutFill(LVPictureReader& r, long long at, long long end, const std::vector<LVJpegFillAt>& fill,
                     uint8_t* out)
{
    return eachSpanWithoutFill(at, end, fill, [&](long long from, long long to) {
        const bool read = r.read(from, out, static_cast<size_t>(to - from));
        out += to - from;
        return read;
    });
}

long long lengthWithoutFill(long long at, long long end, const std::vector<LVJpegFillAt>& fill)
{
    long long n = 0;
    eachSpanWithoutFill(at, end, fill, [&n](long long from, long long to) {
        n += to - from;
        return true;
    });
    return n;
}

} // namespace

QImage LVDecodeWithFFmpeg(const char* path, int reduction, QSize* decoded)
{
    AVFormatContext* fmt = nullptr;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    if (avformat_open_input(&fmt, path, nullptr, &opts) < 0) {
        av_dict_free(&opts);
        return QImage();
    }
    av_dict_free(&opts);
    QImage result;
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    do {
        if (!pkt || !frame || avformat_find_stream_info(fmt, nullptr) < 0)
            break;
        const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0)
            break;
        const AVCodecParameters* par = fmt->streams[index]->codecpar;
        if (static_cast<long long>(par->width) * par->height > kOVMaxDecodedPixels || par->width <= 0 || par->height <= 0)
            break;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec || !(ctx = avcodec_alloc_context3(codec)) || avcodec_parameters_to_context(ctx, par) < 0)
            break;
        // The decoder itself refuses larger pictures than the bound, whatever
        // a later header in the file declares.
        ctx->max_pixels = kOVMaxDecodedPixels;
        // Left to itself the decoder conceals what it cannot read (a bad
        // code, data that ends early) and hands back a garbled frame: told
        // to stop at its first error, it gives none.
        ctx->err_recognition = kLVFFmpegErrorRecognition;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            break;
        const FrameResult decodedFrame = receiveFrame(fmt, index, ctx, pkt, frame);
        if (decodedFrame == FrameResult::Broken)
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture file %s is damaged (its decoder met an error).", path);
        if (decodedFrame != FrameResult::Sound || frame->width <= 0 || frame->height <= 0
            || static_cast<long long>(frame->width) * frame->height > kOVMaxDecodedPixels)
            break;
        result = imageOf(frame, reduction, decoded);
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return result;
}

LVPictureWholeness LVJpegWholeInFFmpeg(LVPictureReader& r, long long at, long long end, bool endMarker,
                                       QSize declared, const std::vector<LVJpegFillAt>& fill)
{
    const long long pixels = static_cast<long long>(declared.width()) * declared.height();
    const long long n = lengthWithoutFill(at, end, fill);
    if (pixels <= 0 || pixels > kOVMaxDecodedPixels || n <= 0 || n > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return W::Unchecked;
    // The file's bytes and the frame: up to four components of two bytes.
    const LVDecodeBudget::Hold memory(n + pixels * 8, [&r] { return r.stopNow(); });
    if (!memory)
        return W::Stopped;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return W::Unchecked;
    W state = W::Unchecked;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    do {
        if (!ctx || !pkt || !frame || av_new_packet(pkt, static_cast<int>(n)) < 0)
            break;
        if (!readWithoutFill(r, at, end, fill, pkt->data)) {
            state = LVPictureEndOf(r, W::Unreadable);
            break;
        }
        ctx->max_pixels = kOVMaxDecodedPixels;
        ctx->err_recognition = kLVFFmpegErrorRecognition;
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            break;
        const int error = decodeOne(ctx, pkt, frame);
        if (r.stopped()) {
            state = W::Stopped;
            break;
        }
        if (error < 0 && notTakenHere(error))
            break;
        if (error >= 0 && frameIsSound(frame) && QSize(frame->width, frame->height) == declared)
            state = W::Whole;
        else
            state = endMarker ? W::Damaged : W::CutOff;
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return state;
}

QImage LVDecodeJpegWithFFmpeg(const char* path, int reduction, QSize* decoded)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    LVPictureReader r(&file);
    std::vector<LVJpegFillAt> fill;
    if (r.byteAt(0) == 0xFF && r.byteAt(1) == 0xD8)
        LVWalkJpegEntropy(r, LVJpegSegmentsOf(r, 0, r.size()), nullptr, &fill);
    if (fill.empty())
        return LVDecodeWithFFmpeg(path, reduction, decoded);
    const long long n = lengthWithoutFill(0, r.size(), fill);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec || n <= 0 || n > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return QImage();
    QImage result;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    do {
        if (!ctx || !pkt || !frame || av_new_packet(pkt, static_cast<int>(n)) < 0
            || !readWithoutFill(r, 0, r.size(), fill, pkt->data))
            break;
        ctx->max_pixels = kOVMaxDecodedPixels;
        ctx->err_recognition = kLVFFmpegErrorRecognition;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            break;
        const int error = decodeOne(ctx, pkt, frame);
        if (error < 0 || !frameIsSound(frame)) {
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture file %s is damaged (its decoder met an error).", path);
            break;
        }
        if (frame->width <= 0 || frame->height <= 0
            || static_cast<long long>(frame->width) * frame->height > kOVMaxDecodedPixels)
            break;
        result = imageOf(frame, reduction, decoded);
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return result;
}
