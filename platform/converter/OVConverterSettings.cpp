/*
 * Turns an output format and a source's reported figures into plain values an encoder can be set
 * up from. OVReadOutputPlan and OVReadSourceInfo come first, each copying what it needs out of its
 * object; OVResolveVideoTarget then merges the two, and OVEstimateOutputBytes runs that same merge
 * to predict a file size. Zero, or 0/0 for a ratio, travels through the plan as "not given" and is
 * replaced only when a target or an estimate is worked out. The functions share no mutable state:
 * everything passes through arguments and results.
 */
#include "OVConverterSettings.h"

#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVCodecs/IOVDecoderInterface.h"
#include "OVCodecs/OVCodecTable.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Returns false so that a caller can store the reason and leave in one statement; error may be
// null, as it is when OVEstimateOutputBytes resolves a target.
bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// Both parts must be positive, so the 0/0 that means "not given" fails here and never reaches a
// multiplication or a division.
bool validRational(AVRational r) { return r.num > 0 && r.den > 0; }

bool isMpegFamily(int codecId)
{
    switch (codecId) {
    case OV_CODEC_ID_MPEG1VIDEO:
    case OV_CODEC_ID_MPEG2VIDEO:
    case OV_CODEC_ID_MPEG4:
    case OV_CODEC_ID_XVID:
    case OV_CODEC_ID_WMV2:
    case OV_CODEC_ID_FLV1:
        return true;
    default:
        return false;
    }
}

// Clears the lowest bit, so odd sizes round down, with a floor of 2: 853 gives 852, and 1 gives 2
// rather than 0.
int even(int v) { return std::max(2, v & ~1); }

// Values the context leaves unset or not positive are skipped, so the defaults of OVVideoPlan stay
// in place and later read as "as the source" or "constant quality".
bool readVideo(const COVEncodecContext* codec, OVVideoPlan* video, std::string* error)
{
    const OVCodecInfo* info = OVFindCodecInfo(codec->getCodecID());
    if (!info || info->kind != OV_MEDIA_VIDEO)
        return fail(error, "unknown video codec id " + std::to_string(codec->getCodecID()));
    if (!codec->isSupported())
        return fail(error, std::string("video encoder ") + info->encoder + " is not available in this FFmpeg");
    video->present = true;
    video->codecId = info->id;
    video->encoder = info->encoder;
    // Width and height are taken only as a pair; one without the other leaves 0 x 0, the source's
    // size.
    if (const OVRational* r = codec->getUsedResolution(); r && r->first > 0 && r->second > 0) {
        video->width = r->first;
        video->height = r->second;
    }
    if (const OVRational* r = codec->getUsedFramerate(); r && r->first > 0 && r->second > 0)
        video->frameRate = av_make_q(r->first, r->second);
    if (const OVElement* b = codec->getUsedBitrate(); b && b->value > 0)
        video->bitRate = b->value;
    video->quality = codec->getCodecQuality();
    video->interlaced = codec->getInterlaceEncoded();
    video->profile = codec->getEncodedProfile();
    video->level = codec->getEncodedLevel();
    if (codec->getDisplayAspectWidth() > 0 && codec->getDisplayAspectHeight() > 0)
        video->displayAspect = av_make_q(codec->getDisplayAspectWidth(), codec->getDisplayAspectHeight());
    return true;
}

bool readAudio(const COVEncodecContext* codec, OVAudioPlan* audio, std::string* error)
{
    const OVCodecInfo* info = OVFindCodecInfo(codec->getCodecID());
    if (!info || info->kind != OV_MEDIA_AUDIO)
        return fail(error, "unknown audio codec id " + std::to_string(codec->getCodecID()));
    if (!codec->isSupported())
        return fail(error, std::string("audio encoder ") + info->encoder + " is not available in this FFmpeg");
    audio->present = true;
    audio->codecId = info->id;
    audio->encoder = info->encoder;
    if (const OVElement* r = codec->getUsedSamplerate(); r && r->value > 0)
        audio->sampleRate = r->value;
    if (const OVElement* c = codec->getUsedChannel(); c && c->value > 0)
        audio->channels = c->value;
    if (const OVElement* b = codec->getUsedBitrate(); b && b->value > 0)
        audio->bitRate = b->value;
    return true;
}

} // namespace

// The plan is reset first, so nothing survives from an earlier call. On failure it may be partly
// filled and only the reason is meaningful.
bool OVReadOutputPlan(const COVMuxerContext* context, OVOutputPlan* plan, std::string* error)
{
    *plan = OVOutputPlan{};
    if (!context)
        return fail(error, "no output format");
    const OVMuxerInfo* muxer = OVFindMuxerInfo(context->getMuxerID());
    if (!muxer)
        return fail(error, "unknown container id " + std::to_string(context->getMuxerID()));
    if (!context->isSupported())
        return fail(error, std::string("container ") + muxer->muxer + " is not available in this FFmpeg");
    plan->muxerId = muxer->id;
    plan->muxer = muxer->muxer;
    plan->dvd = muxer->id == OV_MUXER_ID_DVD;

    // A container without video skips the video codec even if the context carries one, so the plan
    // then stands or falls by its audio.
    if (muxer->hasVideo) {
        if (const COVEncodecContext* video = context->getUsedVideoCodec(); video && !readVideo(video, &plan->video, error))
            return false;
    }
    if (const COVEncodecContext* audio = context->getUsedAudioCodec(); audio && !readAudio(audio, &plan->audio, error))
        return false;
    if (!plan->video.present && !plan->audio.present)
        return fail(error, "the output format has neither a video nor an audio encoder");

    // This has to follow the reading of the streams: the norm may be derived from the video frame
    // rate, and the audio rate set here must replace the one readAudio stored.
    if (plan->dvd) {
        if (!plan->video.present)
            return fail(error, "a DVD output needs a video encoder");
        if (const auto* dvd = dynamic_cast<const COVDVDMuxerContext*>(context)) {
            plan->dvdNorm = dvd->getUsedNorm();
            plan->dvdAspect = dvd->getUsedPixAspect();
        } else {
            // A plain context naming the DVD container: its frame rate tells the norm.
            const AVRational r = plan->video.frameRate;
            // av_cmp_q compares values, not spellings, so 50/2 counts as 25 and selects PAL. Any
            // other rate, including a missing one, selects NTSC; the validity test comes first
            // because 0/0 has no order.
            plan->dvdNorm = validRational(r) && av_cmp_q(r, av_make_q(25, 1)) == 0 ? COVDVDMuxerContext::kNormPAL : COVDVDMuxerContext::kNormNTSC;
            plan->dvdAspect = COVDVDMuxerContext::kAspect4x3;
        }
        if (plan->audio.present)
            plan->audio.sampleRate = OV_DVD_AUDIO_RATE;
    }
    return true;
}

// A null source yields the defaults: no streams, 25 frames per second and unknown lengths.
// Negative sizes and lengths become 0, so later code needs to test only for "greater than 0".
OVSourceInfo OVReadSourceInfo(IOVDecoderInterface* source)
{
    OVSourceInfo info;
    if (!source)
        return info;
    info.hasVideo = source->GetVideoStreamCount() > 0 && source->VideoStreamValidate();
    info.hasAudio = source->GetAudioStreamCount() > 0 && source->AudioStreamValidate();
    info.width = std::max(0, source->GetVideoCodecWidth());
    info.height = std::max(0, source->GetVideoCodecHeight());
    const int num = source->GetVideoFrameNum();
    const int den = source->GetVideoFrameDen();
    // The exact fraction is preferred. The floating-point rate is a fallback, taken only between
    // 0.5 and 1000, so a nonsense value leaves the default 25/1; 29.97 becomes 2997/100.
    if (num > 0 && den > 0)
        info.frameRate = av_make_q(num, den);
    else if (const double rate = source->GetVideoFrameRate(); rate > 0.5 && rate < 1000.0)
        info.frameRate = av_d2q(rate, 100000);
    av_reduce(&info.frameRate.num, &info.frameRate.den, info.frameRate.num, info.frameRate.den, INT_MAX);
    info.videoLength = std::max<int64_t>(0, source->GetVideoLength());
    info.audioLength = std::max<int64_t>(0, source->GetAudioLength());
    info.fileLength = std::max<int64_t>(0, source->GetFileLength());
    return info;
}

int64_t OVVideoLimit(const OVSourceInfo& source)
{
    // Pictures may run past the picture length (a slideshow gives black ones
    // while its music plays on), up to the whole length; a source whose
    // pictures end earlier ends the video there.
    const int64_t whole = std::max(source.videoLength, source.fileLength);
    return whole > 0 ? whole : INT64_MAX;
}

// The audio's own length wins even when the file is longer; the file length serves only when the
// audio length is unknown.
int64_t OVAudioLimit(const OVSourceInfo& source)
{
    if (source.audioLength > 0)
        return source.audioLength;
    return source.fileLength > 0 ? source.fileLength : INT64_MAX;
}

int64_t OVProgressLength(const OVSourceInfo& source)
{
    if (source.fileLength > 0)
        return source.fileLength;
    return std::max(source.videoLength, source.audioLength);
}

// Picture arguments of 0 fall back to the reported source size. A DVD plan returns early with
// fixed sizes and rates, so the source's size, rate and aspect do not affect it.
bool OVResolveVideoTarget(const OVOutputPlan& plan, const OVSourceInfo& source, int pictureWidth,
                          int pictureHeight, AVRational pictureAspect, OVVideoTarget* target, std::string* error)
{
    *target = OVVideoTarget{};
    const OVVideoPlan& video = plan.video;
    if (!video.present)
        return fail(error, "no video encoder");
    int inWidth = pictureWidth > 0 ? pictureWidth : source.width;
    int inHeight = pictureHeight > 0 ? pictureHeight : source.height;
    // With no usable size from either place, a standard-definition size keeps the aspect
    // arithmetic below free of zero divisors.
    if (inWidth <= 0 || inHeight <= 0) {
        inWidth = 720;
        inHeight = 480;
    }
    const AVRational inAspect = validRational(pictureAspect) ? pictureAspect : av_make_q(1, 1);

    if (plan.dvd) {
        const bool pal = plan.dvdNorm == COVDVDMuxerContext::kNormPAL;
        target->width = 720;
        target->height = pal ? 576 : 480;
        target->frameRate = pal ? av_make_q(25, 1) : av_make_q(30000, 1001);
        const AVRational display = plan.dvdAspect == COVDVDMuxerContext::kAspect4x3 ? av_make_q(4, 3) : av_make_q(16, 9);
        // Sample aspect is display shape times height over width: for 4:3 PAL, 4/3 x 576/720 =
        // 16/15; for 4:3 NTSC, 4/3 x 480/720 = 8/9.
        target->sampleAspect = av_mul_q(display, av_make_q(target->height, target->width));
        target->gopSize = pal ? OV_DVD_GOP_PAL : OV_DVD_GOP_NTSC;
        target->maxBFrames = 2;
        static const int64_t kByQuality[5] = {4000000, 5000000, 6000000, 7000000, 8000000};
        const int64_t wanted = video.bitRate > 0 ? video.bitRate : kByQuality[std::clamp(video.quality, 0, 4)];
        // The cap applies to a requested rate too: 12000000 comes out as 9000000.
        target->bitRate = std::min(wanted, OV_DVD_MAX_VIDEO_RATE);
        target->maxRate = OV_DVD_MAX_VIDEO_RATE;
        target->bufferSize = OV_DVD_VBV_BUFFER_BITS;
        return true;
    }

    if (video.width > 0 && video.height > 0) {
        target->width = even(video.width);
        target->height = even(video.height);
    } else {
        target->width = even(inWidth);
        target->height = even(inHeight);
    }
    target->frameRate = validRational(video.frameRate) ? video.frameRate
        : validRational(source.frameRate)              ? source.frameRate
                                                       : av_make_q(25, 1);
    if (validRational(video.displayAspect)) {
        // A TV format: its frames are shown at its shape whatever their size.
        target->sampleAspect = av_mul_q(video.displayAspect, av_make_q(target->height, target->width));
    } else if (video.width > 0 && video.height > 0) {
        // Keep the picture's display shape in the size asked for.
        const AVRational display = av_mul_q(inAspect, av_make_q(inWidth, inHeight));
        // For example, 1440 x 1080 pictures with 4:3 pixels display at 16:9; asked for at 1280 x
        // 720, they get 16/9 x 720/1280 = 1/1, square pixels.
        target->sampleAspect = av_mul_q(display, av_make_q(target->height, target->width));
    } else {
        target->sampleAspect = inAspect; // the source's own pixels (an odd size only lost a line)
    }
    if (target->sampleAspect.num <= 0 || target->sampleAspect.den <= 0)
        target->sampleAspect = av_make_q(1, 1);
    if (video.codecId == OV_CODEC_ID_MPEG1VIDEO || video.codecId == OV_CODEC_ID_MPEG2VIDEO)
        target->maxBFrames = 2;
    target->bitRate = video.bitRate;
    return true;
}

int OVResolveAudioRate(const OVOutputPlan& plan)
{
    return plan.dvd ? OV_DVD_AUDIO_RATE : plan.audio.sampleRate;
}

// Lower numbers mean better quality, so the table falls as the step rises; steps outside 0 to 4
// are clamped to the nearest end.
int OVQualityQuantiser(int quality)
{
    static const int kQuantiser[5] = {14, 9, 6, 4, 2};
    return kQuantiser[std::clamp(quality, 0, 4)];
}

int OVQualityCRF(int quality)
{
    static const int kCRF[5] = {30, 26, 23, 20, 17};
    return kCRF[std::clamp(quality, 0, 4)];
}

// Estimates the memory of the default set-up and changes it only past the budget. With 8 cores,
// 720 x 576 needs about 133 million bytes against a budget of about 168 million and keeps the
// defaults; 1280 x 720 needs about 296 million and becomes sliced.
OVH264Threading OVH264ThreadingFor(int width, int height, int cores)
{
    constexpr double kBudget = 160.0 * (1 << 20);
    // Bytes per frame pixel, measured with libx264 (preset medium, 1080p): what
    // any encoder holds, each picture looked ahead, each further frame thread.
    constexpr double kFixed = 55.0, kPerAhead = 3.3, kPerThread = 11.0;
    constexpr int kDefaultAhead = 40, kSyncAhead = 4, kLeastAhead = 8;
    // Converting to double before multiplying avoids integer overflow for huge sizes; a negative
    // side counts as 0 and so returns the defaults.
    const double pixels = double(std::max(width, 0)) * std::max(height, 0);
    const double frameThreads = std::max(1.0, 1.5 * std::max(cores, 1));
    const double byDefault = pixels * (kFixed + kPerAhead * (kDefaultAhead + kSyncAhead) + kPerThread * (frameThreads - 1));
    OVH264Threading threading;
    if (pixels <= 0 || byDefault <= kBudget)
        return threading;
    threading.sliced = true;
    // Solves the cost formula for the look-ahead, with no frame-thread term since slices are used.
    // 1280 x 720 gives 38; 1920 x 1080 gives 7.85, raised to 8. For still larger frames the result
    // turns negative, and the minimum of 8 wins over the budget.
    const double ahead = (kBudget / pixels - kFixed) / kPerAhead;
    threading.lookahead = std::clamp(static_cast<int>(ahead), kLeastAhead, kDefaultAhead);
    return threading;
}

int64_t OVEstimateOutputBytes(const OVOutputPlan& plan, const OVSourceInfo& source)
{
    const int64_t length = OVProgressLength(source);
    if (length <= 0)
        return 0;
    double bitsPerSecond = 0.0;
    int64_t videoLength = 0;
    if (plan.video.present && source.hasVideo) {
        OVVideoTarget target;
        // No picture has been decoded at this point, so zeros make the target use the reported
        // size with square pixels.
        if (OVResolveVideoTarget(plan, source, 0, 0, av_make_q(0, 0), &target, nullptr)) {
            double videoBits = static_cast<double>(target.bitRate);
            if (videoBits <= 0.0) {
                // Constant quality: bits per pixel by step, halved for H.264 and VP8.
                static const double kBitsPerPixel[5] = {0.06, 0.1, 0.15, 0.22, 0.32};
                double bpp = kBitsPerPixel[std::clamp(plan.video.quality, 0, 4)];
                if (!isMpegFamily(plan.video.codecId))
                    bpp /= 2.0;
                // At quality 2, an MPEG-family 720 x 576 picture at 25 frames per second gives
                // 0.15 x 414720 x 25 = 1555200 bits per second; other codecs get half. DVD targets
                // always carry a bit rate and never come here.
                videoBits = bpp * target.width * target.height * av_q2d(target.frameRate);
            }
            bitsPerSecond += videoBits;
            videoLength = std::min(OVVideoLimit(source), length);
        }
    }
    double audioBits = 0.0;
    // A DVD plan with audio is charged for it over the whole length even when the source has none.
    if (plan.audio.present && (source.hasAudio || plan.dvd)) {
        if (plan.audio.bitRate > 0)
            audioBits = static_cast<double>(plan.audio.bitRate);
        else if (plan.audio.codecId == OV_CODEC_ID_PCM_S16LE || plan.audio.codecId == OV_CODEC_ID_PCM_S16BE)
            audioBits = 16.0 * OVResolveAudioRate(plan) * plan.audio.channels;
        else
            audioBits = 128000.0;
    }
    // Without video, bitsPerSecond is 0, so the fallback length adds nothing to the sum.
    const double seconds = static_cast<double>(videoLength > 0 ? videoLength : length) / OV_TICKS_PER_SECOND;
    // Taking the smaller value also absorbs the INT64_MAX that OVAudioLimit returns for an unknown
    // length.
    const double audioSeconds = static_cast<double>(std::min(plan.dvd ? length : OVAudioLimit(source), length))
        / OV_TICKS_PER_SECOND;
    // About 2 % for the container.
    const double bytes = (bitsPerSecond * seconds + audioBits * audioSeconds) / 8.0 * 1.02;
    // For 60 seconds at 1555200 video and 128000 audio bits per second, the result is 12624000
    // bytes x 1.02 = 12876480.
    return static_cast<int64_t>(bytes);
}
