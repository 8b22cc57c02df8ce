/*
 * Converts interleaved 8-bit or 16-bit audio between rates, formats and channel counts through
 * libswresample. A context fixes both sides when it is made; ovResampleMatches tells whether input
 * still fits its source side, which ovResampleConvert takes for granted. The resampler holds
 * samples back between calls, so the pieces of one stream go through one context in order.
 */
#include "OVCodecs/OVResample.h"
#include "OVCodecs/COVAudioFrame.h"

#include "ResampleInternal.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

struct OVResampleContext {
    SwrContext* swr = nullptr;
    int srcRate, srcFormat, srcChannels;
    int dstRate, dstFormat, dstChannels;
};

namespace {

// Any other format maps to NONE, which OVGetResampleContext refuses.
AVSampleFormat toAv(int format)
{
    switch (format) {
    case OV_SAMPLE_FMT_S16: return AV_SAMPLE_FMT_S16;
    case OV_SAMPLE_FMT_U8: return AV_SAMPLE_FMT_U8;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

bool validRate(int rate) { return rate >= 1000 && rate <= 384000; }
bool validChannels(int ch) { return ch >= 1 && ch <= 8; }

} // namespace

extern "C" OVResampleContext* OVGetResampleContext(int srcRate, int srcFormat, int srcChannels,
                                                   int dstRate, int dstFormat, int dstChannels)
{
    const AVSampleFormat inFmt = toAv(srcFormat), outFmt = toAv(dstFormat);
    if (inFmt == AV_SAMPLE_FMT_NONE || outFmt == AV_SAMPLE_FMT_NONE || !validRate(srcRate)
        || !validRate(dstRate) || !validChannels(srcChannels) || !validChannels(dstChannels))
        return nullptr;
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, srcChannels);
    av_channel_layout_default(&outLayout, dstChannels);
    SwrContext* swr = nullptr;
    const int rc = swr_alloc_set_opts2(&swr, &outLayout, outFmt, dstRate, &inLayout, inFmt, srcRate, 0, nullptr);
    // Mono plays at full level on both sides (FFmpeg's default treats it as a
    // centre channel, 3 dB down).
    static const double kMonoToStereo[2] = {1.0, 1.0};
    // The matrix has to be set before swr_init, which builds the mixing from it.
    if (rc >= 0 && srcChannels == 1 && dstChannels == 2)
        swr_set_matrix(swr, kMonoToStereo, 1);
    if (rc < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    // The context owns swr from here; OVFreeResampleContext releases both.
    auto* ctx = new OVResampleContext{swr, srcRate, srcFormat, srcChannels, dstRate, dstFormat, dstChannels};
    return ctx;
}

extern "C" void OVFreeResampleContext(OVResampleContext* context)
{
    if (!context)
        return;
    swr_free(&context->swr);
    delete context;
}

bool ovResampleMatches(const OVResampleContext* c, int rate, int format, int channels)
{
    return c && c->srcRate == rate && c->srcFormat == format && c->srcChannels == channels;
}

// c must not be null. The rate, format and channels are written on success alone, while output may
// already be overwritten when a conversion fails.
bool ovResampleConvert(OVResampleContext* c, const unsigned char* input, int bytes,
                       std::vector<unsigned char>& output, int* rate, int* format, int* channels)
{
    const int inBytesPerFrame = c->srcChannels * OVGetBitsPerSampleFormat(c->srcFormat) / 8;
    const int outBytesPerFrame = c->dstChannels * OVGetBitsPerSampleFormat(c->dstFormat) / 8;
    if (inBytesPerFrame <= 0 || outBytesPerFrame <= 0 || bytes < 0)
        return false;
    // A trailing part of a frame is dropped: at 4 bytes a frame, 4098 bytes give 1024 samples and
    // 2 bytes are lost.
    const int inSamples = bytes / inBytesPerFrame;
    const int maxOut = swr_get_out_samples(c->swr, inSamples);
    if (maxOut < 0)
        return false;
    // One frame more than the estimate keeps the buffer non-empty, and its pointer usable, when
    // maxOut is 0.
    output.assign(static_cast<size_t>(maxOut) * outBytesPerFrame + outBytesPerFrame, 0);
    uint8_t* outPlanes[1] = {output.data()};
    const uint8_t* inPlanes[1] = {input};
    // Null input tells swr_convert to flush, so a call with less than one whole frame drains the
    // samples still held back.
    const int got = swr_convert(c->swr, outPlanes, maxOut + 1, inSamples > 0 ? inPlanes : nullptr, inSamples);
    if (got < 0)
        return false;
    // got counts samples per channel, often fewer than the estimate; the unused tail is cut off.
    output.resize(static_cast<size_t>(got) * outBytesPerFrame);
    *rate = c->dstRate;
    *format = c->dstFormat;
    *channels = c->dstChannels;
    return true;
}
