/*
 * Lets the scaler write into an owned, padded frame and then copies the picture's own bytes into
 * the caller's planes. The frame is kept between runs and overwritten by the next, so one object
 * cannot serve two runs at once.
 */
#include "OVPaddedScale.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace ovav {

PaddedScale::~PaddedScale()
{
    av_frame_free(&m_frame);
}

AVFrame* PaddedScale::frameFor(AVPixelFormat format, int width, int height)
{
    if (m_frame && m_frame->format == format && m_frame->width == width && m_frame->height == height)
        return m_frame;
    // av_frame_free also nulls m_frame, so a failure below returns null and the next call starts
    // afresh.
    av_frame_free(&m_frame);
    if (width <= 0 || height <= 0 || !(m_frame = av_frame_alloc()))
        return nullptr;
    m_frame->format = format;
    m_frame->width = width;
    m_frame->height = height;
    // 64: rows aligned for the widest SIMD blocks, as FFmpeg's own frames are.
    if (av_frame_get_buffer(m_frame, 64) < 0)
        av_frame_free(&m_frame);
    return m_frame;
}

bool PaddedScale::run(SwsContext* sws, const uint8_t* const src[], const int srcStride[], int srcHeight,
                      AVPixelFormat format, int width, int height, uint8_t* const dst[], const int dstStride[])
{
    AVFrame* padded = sws ? frameFor(format, width, height) : nullptr;
    // Any row count but height, a negative error included, ends the run before dst is written.
    if (!padded || sws_scale(sws, src, srcStride, 0, srcHeight, padded->data, padded->linesize) != height)
        return false;
    uint8_t* planes[4] = {};
    int strides[4] = {};
    const int count = av_pix_fmt_count_planes(format);
    // Reads just as many dst entries as the format has planes, so a packed format needs one.
    for (int i = 0; i < count && i < 4; ++i) {
        planes[i] = dst[i];
        strides[i] = dstStride[i];
    }
    av_image_copy(planes, strides, const_cast<const uint8_t**>(padded->data), padded->linesize, format, width, height);
    return true;
}

} // namespace ovav
