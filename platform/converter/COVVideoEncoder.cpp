/*
 * Turns 4-byte RGB pictures into frames of the encoder's size and pixel format, and encodes such
 * frames into packets for a sink. open() comes first, since it fixes the format that convert() and
 * black() read from m_encoder. Pictures already of the encoder's size take a direct path in bands
 * where it is set up; the rest go through a cached scaler. Conversion uses the scaler, m_source
 * and the frame pool, while send() uses m_packet, so one thread may convert while another encodes,
 * but two conversions must not overlap.
 */
#include "COVVideoEncoder.h"

#include "OVCodecs/OVCodecTypes.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <thread>

#include "OVAVUtil.h"

using namespace ovav;

namespace {

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

AVPixelFormat pickPixelFormat(const AVCodec* codec)
{
    // Without a list the codec states no preference, so 4:2:0 is assumed. It is also preferred
    // from a list because the band conversion in open() depends on it; otherwise the codec's first
    // format is used.
    if (!codec->pix_fmts)
        return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P)
            return *f;
    return codec->pix_fmts[0];
}

// MPEG-1/2 only take the frame rates of their table; use the nearest, as the
// pictures are placed by time stamp anyway.
AVRational pickFrameRate(const AVCodec* codec, AVRational wanted)
{
    if (!codec->supported_framerates)
        return wanted;
    // The list ends with an entry whose numerator is 0. With 24, 25 and 30 listed, a wanted 26
    // gives 25.
    for (const AVRational* r = codec->supported_framerates; r->num; ++r)
        if (av_cmp_q(*r, wanted) == 0)
            return wanted;
    return codec->supported_framerates[av_find_nearest_q_idx(wanted, codec->supported_framerates)];
}

// Bands a frame is converted in: enough that the conversion keeps up with
// the encoder, which has the other cores.
int conversionBands()
{
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then still gives
    // one band. 6 cores give 3 bands, 16 give 4.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

} // namespace

COVVideoEncoder::~COVVideoEncoder() { close(); }

void COVVideoEncoder::close()
{
    // Works on a partly opened encoder too, as these calls accept null. sws_freeContext() takes
    // the pointer by value, so m_scaler has to be cleared by hand.
    m_bands.reset();
    avcodec_free_context(&m_encoder);
    av_packet_free(&m_packet);
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    av_frame_free(&m_source);
    av_buffer_pool_uninit(&m_framePool); // frames still out keep their buffers
}

bool COVVideoEncoder::open(const OVVideoPlan& plan, const OVVideoTarget& target, bool globalHeader, std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        return fail(error, "video encoder " + plan.encoder + " is not available in this FFmpeg");
    // The failure returns from here on free nothing; what was allocated stays in the members until
    // close().
    m_encoder = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (!m_encoder || !m_packet)
        return fail(error, "out of memory");

    const AVRational rate = pickFrameRate(codec, target.frameRate);
    m_encoder->width = target.width;
    m_encoder->height = target.height;
    m_encoder->pix_fmt = pickPixelFormat(codec);
    m_encoder->framerate = rate;
    // One tick is one output frame, so at 25 frames a second a pts of 50 means 2 seconds.
    m_encoder->time_base = av_inv_q(rate);
    m_encoder->sample_aspect_ratio = target.sampleAspect;
    // Brings the aspect to lowest terms no larger than 255: 128:90 becomes 64:45.
    av_reduce(&m_encoder->sample_aspect_ratio.num, &m_encoder->sample_aspect_ratio.den, target.sampleAspect.num,
              target.sampleAspect.den, 255);
    // Let the encoder use every core (slices for MPEG-2, frames for H.264
    // unless its pictures are large).
    m_encoder->thread_count = 0;
    if (plan.encoder == "libx264") {
        const OVH264Threading threading =
            OVH264ThreadingFor(target.width, target.height, static_cast<int>(std::thread::hardware_concurrency()));
        if (threading.sliced)
            m_encoder->thread_type = FF_THREAD_SLICE;
        // A negative lookahead leaves the encoder's own default in place.
        if (threading.lookahead >= 0)
            av_opt_set_int(m_encoder->priv_data, "rc-lookahead", threading.lookahead, 0);
    }
    if (target.gopSize > 0)
        m_encoder->gop_size = target.gopSize;
    // 0 is a real choice here, no B-frames, so only a negative value keeps the default. For the
    // GOP size above, 0 already means the default.
    if (target.maxBFrames >= 0)
        m_encoder->max_b_frames = target.maxBFrames;
    // A target bit rate takes precedence over quality. Without one, H.264 and VP8 get a CRF and
    // the other codecs a quantiser.
    if (target.bitRate > 0) {
        m_encoder->bit_rate = target.bitRate;
    } else if (plan.codecId == OV_CODEC_ID_H264 || plan.codecId == OV_CODEC_ID_VP8) {
        av_opt_set_int(m_encoder->priv_data, "crf", OVQualityCRF(plan.quality), 0);
        m_encoder->bit_rate = 0;
    } else {
        m_encoder->flags |= AV_CODEC_FLAG_QSCALE;
        // global_quality is in lambda units, 118 to one quantiser step, so a quantiser of 3 is
        // stored as 354.
        m_encoder->global_quality = FF_QP2LAMBDA * OVQualityQuantiser(plan.quality);
    }
    if (target.maxRate > 0) {
        m_encoder->rc_max_rate = target.maxRate;
        m_encoder->rc_min_rate = 0;
    }
    if (target.bufferSize > 0)
        m_encoder->rc_buffer_size = target.bufferSize;
    if (plan.interlaced) {
        m_encoder->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        m_encoder->field_order = AV_FIELD_TT;
    }
    if (plan.profile > 0)
        m_encoder->profile = plan.profile;
    if (plan.level > 0)
        m_encoder->level = plan.level;
    if (globalHeader)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Limited-range YUV with the matrix players assume for the picture size.
    m_encoder->color_range = AVCOL_RANGE_MPEG;
    m_encoder->colorspace = target.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;

    const int rc = avcodec_open2(m_encoder, codec, nullptr);
    if (rc < 0)
        return fail(error, plan.encoder + " refuses the settings (" + std::to_string(target.width) + "x"
                        + std::to_string(target.height) + "): " + avError(rc));
    // A non-null m_bands is what later tells convert() that the direct path exists. m_matrix must
    // agree with the colorspace written into the stream, or players would show shifted colours.
    if (m_encoder->pix_fmt == AV_PIX_FMT_YUV420P && OVYuv420Fits(m_encoder->width, m_encoder->height)) {
        m_matrix = m_encoder->colorspace == AVCOL_SPC_BT709 ? OVYuvMatrix::BT709 : OVYuvMatrix::BT601;
        m_bands = std::make_unique<COVBandWorkers>(conversionBands() - 1);
    }
    return true;
}

bool COVVideoEncoder::makeFramePool()
{
    // Lines and planes laid out as av_frame_get_buffer does: 64-byte aligned
    // lines and padding for readers that run past the end.
    const auto format = static_cast<AVPixelFormat>(m_encoder->pix_fmt);
    int lines[4] = {};
    size_t sizes[4] = {};
    // Aligning the width is not enough, as chroma lines are half as long: with 64-byte alignment a
    // width of 704 gives chroma lines of 352, which the loop below raises to 384.
    if (av_image_fill_linesizes(lines, format, FFALIGN(m_encoder->width, kFrameAlign)) < 0)
        return false;
    for (int i = 0; i < 4; ++i)
        m_frameLines[i] = FFALIGN(lines[i], kFrameAlign);
    if (av_image_fill_plane_sizes(sizes, format, m_encoder->height, m_frameLines) < 0)
        return false;
    size_t bytes = 0;
    for (size_t size : sizes)
        bytes += size;
    // The extra bytes pay for newFrame() moving the start up to an aligned address, at most 63
    // bytes with an alignment of 64, and leave the remainder as padding at the end.
    m_framePool = av_buffer_pool_init(bytes + 16 + 2 * kFrameAlign, nullptr);
    return m_framePool != nullptr;
}

AVFrame* COVVideoEncoder::newFrame(std::string* error)
{
    // Pictures come from a pool: a fresh one each frame is a fresh mapping,
    // and the kernel's page faults on it cost about a tenth of the CPU at 1080p.
    AVFrame* frame = (m_framePool || makeFramePool()) ? av_frame_alloc() : nullptr;
    if (frame) {
        frame->format = m_encoder->pix_fmt;
        frame->width = m_encoder->width;
        frame->height = m_encoder->height;
        frame->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
        frame->color_range = m_encoder->color_range;
        frame->colorspace = m_encoder->colorspace;
        // The frame holds a reference to the buffer, which goes back to the pool when the last
        // reference is dropped. The picture content is whatever was there before, so callers must
        // fill every plane.
        frame->buf[0] = av_buffer_pool_get(m_framePool);
        if (frame->buf[0]) {
            const auto at = reinterpret_cast<uintptr_t>(frame->buf[0]->data);
            auto* base = reinterpret_cast<uint8_t*>(FFALIGN(at, uintptr_t(kFrameAlign)));
            for (int i = 0; i < 4; ++i)
                frame->linesize[i] = int(m_frameLines[i]);
            if (av_image_fill_pointers(frame->data, m_encoder->pix_fmt, frame->height, base, frame->linesize) >= 0)
                return frame;
        }
        av_frame_free(&frame);
    }
    fail(error, "out of memory");
    return nullptr;
}

AVFrame* COVVideoEncoder::convertInBands(const uint8_t* pixels, int lineSize, std::string* error)
{
    AVFrame* frame = newFrame(error);
    if (!frame)
        return nullptr;
    const OVYuvPlanes planes{{frame->data[0], frame->data[1], frame->data[2]},
                             {frame->linesize[0], frame->linesize[1], frame->linesize[2]}};
    // Rows count pairs of lines, one chroma row each, so two bands cannot write the same chroma
    // row. For 486 lines, 243 rows over 4 bands split at 60, 121 and 182, without gaps or overlap.
    const int width = frame->width, height = frame->height, rows = height / 2;
    const int bands = m_bands->bands();
    m_bands->run(bands, [&](int band) {
        OVRgbxToYuv420Rows(pixels, lineSize, width, height, m_matrix, planes, rows * band / bands,
                           rows * (band + 1) / bands);
    });
    return frame;
}

AVFrame* COVVideoEncoder::convert(const uint8_t* pixels, int lineSize, int width, int height, std::string* error)
{
    // Lines may be longer than the picture but not shorter: 1920 pixels need at least 7680 bytes.
    // A negative line size, as for bottom-up pictures, is refused as well.
    if (width <= 0 || height <= 0 || !pixels || lineSize < width * 4) {
        fail(error, "unusable picture");
        return nullptr;
    }
    if (m_bands && width == m_encoder->width && height == m_encoder->height)
        return convertInBands(pixels, lineSize, error);
    // The scaler is kept between calls and rebuilt only when the source size changes, since
    // setting it up is costly.
    if (!m_scaler || width != m_scalerWidth || height != m_scalerHeight) {
        sws_freeContext(m_scaler);
        m_scaler = sws_alloc_context();
        if (!m_scaler) {
            fail(error, "out of memory");
            return nullptr;
        }
        av_opt_set_int(m_scaler, "srcw", width, 0);
        av_opt_set_int(m_scaler, "srch", height, 0);
        av_opt_set_int(m_scaler, "src_format", AV_PIX_FMT_RGB0, 0);
        av_opt_set_int(m_scaler, "dstw", m_encoder->width, 0);
        av_opt_set_int(m_scaler, "dsth", m_encoder->height, 0);
        av_opt_set_int(m_scaler, "dst_format", m_encoder->pix_fmt, 0);
        av_opt_set_int(m_scaler, "sws_flags", SWS_BICUBIC, 0);
        // Split each picture over the cores; the encoder thread runs beside it.
        av_opt_set_int(m_scaler, "threads", 0, 0);
        const bool hd = m_encoder->colorspace == AVCOL_SPC_BT709;
        // The options above must be set before this call. The 1 and 0 mark the source as full
        // range and the output as limited range; 1 << 16 is 1.0 in 16.16 fixed point, leaving
        // contrast and saturation unchanged.
        if (sws_init_context(m_scaler, nullptr, nullptr) < 0
            || sws_setColorspaceDetails(m_scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                        sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_ITU601), 0, 0, 1 << 16,
                                        1 << 16) < 0) {
            sws_freeContext(m_scaler);
            m_scaler = nullptr;
            fail(error, "cannot convert " + std::to_string(width) + "x" + std::to_string(height) + " pictures");
            return nullptr;
        }
        m_scalerWidth = width;
        m_scalerHeight = height;
    }
    if (!m_source || m_source->width != width || m_source->height != height) {
        av_frame_free(&m_source);
        if ((m_source = av_frame_alloc())) {
            m_source->width = width;
            m_source->height = height;
            m_source->format = AV_PIX_FMT_RGB0;
            // Freeing also nulls m_source, which is how the check below learns of the failure.
            if (av_frame_get_buffer(m_source, kFrameAlign) < 0)
                av_frame_free(&m_source);
        }
    }
    AVFrame* frame = m_source ? newFrame(error) : nullptr;
    if (!frame) {
        av_frame_free(&m_source);
        fail(error, "out of memory");
        return nullptr;
    }
    // The scaler call takes a frame, not bare pixels. Copying line by line lets the two line sizes
    // differ.
    av_image_copy_plane(m_source->data[0], m_source->linesize[0], pixels, lineSize, width * 4, height);
    const int rc = sws_scale_frame(m_scaler, frame, m_source);
    if (rc < 0) {
        av_frame_free(&frame);
        fail(error, "picture conversion failed: " + avError(rc));
        return nullptr;
    }
    return frame;
}

AVFrame* COVVideoEncoder::black(std::string* error)
{
    AVFrame* frame = newFrame(error);
    if (!frame)
        return nullptr;
    // av_image_fill_black() wants ptrdiff_t line sizes, while a frame stores ints. Black in
    // limited-range YUV is luma 16 and chroma 128; zeroed planes would show green.
    ptrdiff_t linesizes[4];
    for (int i = 0; i < 4; ++i)
        linesizes[i] = frame->linesize[i];
    av_image_fill_black(frame->data, linesizes, static_cast<AVPixelFormat>(frame->format), AVCOL_RANGE_MPEG,
                        frame->width, frame->height);
    return frame;
}

// A null frame starts the flush, and a repeated one is accepted although the encoder answers EOF.
// Every packet that is ready is taken before returning, so the encoder has room for the next
// frame. A call may well deliver no packet, as the encoder can hold pictures back.
bool COVVideoEncoder::send(const AVFrame* frame, const PacketSink& sink, std::string* error)
{
    int rc = avcodec_send_frame(m_encoder, frame);
    if (rc < 0 && !(frame == nullptr && rc == AVERROR_EOF))
        return fail(error, "video encoding failed: " + avError(rc));
    for (;;) {
        rc = avcodec_receive_packet(m_encoder, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail(error, "video encoding failed: " + avError(rc));
        // One packet is one picture; the muxer needs it for the last one's length.
        if (m_packet->duration <= 0)
            m_packet->duration = 1;
        // The sink may use the packet only during the call, or take over its reference; m_packet
        // is emptied and reused either way, also when the sink fails.
        const bool ok = sink(m_packet, error);
        av_packet_unref(m_packet);
        if (!ok)
            return false;
    }
}
