/*
 * Decides which decoded frames of an edited source are played and how loud they are. cutFrame
 * comes first: it skips to the cut start, ends at the cut end and moves stamps so the cut starts
 * at 0. fadeFrame then relies on those moved stamps, measuring them against the length of the cut.
 * Both take the cut end from resolvedCutEnd, with kNoEnd for an open end. Samples that are not
 * 16-bit take a round trip through the two converters in FadeConverters.
 */
#include "AudioEditRules.h"
#include "COVAudioEditDecode.h"

#include "OVCodecs/OVResample.h"

#include <algorithm>

namespace blendavo {

// Returns -1 when no fade applies at t. With fadeIn 1000, t = 250 gives 0.25; with span 10000 and
// fadeOut 2000, t = 9500 gives 500 / 2000 = 0.25. Where the fades overlap the fade-in wins, and a
// negative span (unknown length) turns the fade-out off.
double fadeGain(int64_t t, int64_t span, int64_t fadeIn, int64_t fadeOut)
{
    double gain;
    if (fadeIn > 0 && t <= fadeIn)
        gain = static_cast<double>(t) / static_cast<double>(fadeIn);
    else if (fadeOut > 0 && span >= 0 && t >= span - fadeOut)
        gain = static_cast<double>(span - t) / static_cast<double>(fadeOut);
    else
        return -1.0;
    // Frames stamped past the span end must fade to silence, not flip sign.
    return std::clamp(gain, 0.0, 1.0);
}

namespace detail {

int64_t resolvedCutEnd(const COVAudioEditContext& settings, IOVDecoderInterface* source)
{
    if (settings.getCutEnd() >= 0)
        return settings.getCutEnd();
    const int64_t length = source ? source->GetAudioLength() : 0;
    return length > 0 ? length : kNoEnd;
}

int64_t frameDuration(const COVAudioFrame* frame)
{
    // Bytes per second, in 64 bits. At 44100 Hz, stereo, 16-bit this is 176400, so 17640 bytes
    // last a tenth of a second.
    const int64_t den = static_cast<int64_t>(frame->GetSampleRate()) * frame->GetChannel()
        * (frame->GetBitsPerSampleFormat() / 8);
    return den > 0 ? static_cast<int64_t>(frame->GetDataSize()) * OV_TICKS_PER_SECOND / den : 0;
}

namespace {

int64_t samplesDuration(const COVAudioFrame* frame)
{
    const int rate = frame->GetSampleRate();
    return rate > 0 ? static_cast<int64_t>(frame->GetSampleCount()) * OV_TICKS_PER_SECOND / rate : 0;
}

} // namespace

COVAudioFrame* cutFrame(COVAudioFrame* frame, IOVDecoderInterface* source, const COVAudioEditContext& settings,
                        bool allowance)
{
    if (!settings.getIsCut() || settings.getCutStart() == -1)
        return frame;
    const int64_t cs = settings.getCutStart();
    const int64_t ce = resolvedCutEnd(settings, source);
    const int64_t d = allowance ? frameDuration(frame) : 0;
    // Adding d to kNoEnd would overflow, so an end that near the limit stays open.
    const int64_t last = ce > kNoEnd - d ? kNoEnd : ce + d;
    while (frame->GetTimestamp() < cs || frame->GetTimestamp() > last) {
        // The rejected frame is signalled before another is fetched or the function returns, as
        // the caller never gets to see it.
        frame->SignalSemaSucceed();
        if (frame->GetTimestamp() < cs) {
            source->SeekMediaFile(cs);
            frame = source->GetNextAudioFrame();
            if (!frame)
                return nullptr;
            // The first frame after the seek is stamped from the cut start plus its own duration,
            // whatever the decoder wrote. The stamp is thus never below cs, and the loop cannot
            // seek a second time.
            frame->SetTimestamp(cs + samplesDuration(frame));
        } else {
            if (allowance)
                source->SeekMediaFile(0);
            return nullptr;
        }
    }
    frame->SetTimestamp(frame->GetTimestamp() - cs);
    return frame;
}

// Leaves warned as it is, so converters made for one frame at a time still log only once.
void FadeConverters::release()
{
    OVFreeResampleContext(toS16);
    OVFreeResampleContext(back);
    toS16 = back = nullptr;
    rate = channels = 0;
    format = -1;
}

void scaleS16(COVAudioFrame* frame, double gain)
{
    const int channels = frame->GetChannel();
    if (channels <= 0 || !frame->GetDataPointer())
        return;
    auto* samples = reinterpret_cast<int16_t*>(frame->GetDataPointer());
    // Counts whole sample frames only: 10 bytes of stereo give 10 / 4 * 2 = 4 samples, and the
    // last 2 bytes stay as they are.
    const int count = frame->GetDataSize() / (channels * 2) * channels;
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(samples[i] * gain));
}

void fadeFrame(COVAudioFrame* frame, IOVDecoderInterface* source, const COVAudioEditContext& settings,
               FadeConverters& conv)
{
    if (!settings.getIsFadeInFadeOut())
        return;
    int64_t span;
    if (settings.getIsCut()) {
        const int64_t ce = resolvedCutEnd(settings, source);
        // Stamps already start at the cut, so a cut from 1000 to 5000 has span 4000. An end before
        // the start gives 0, because a negative span would mean unknown.
        span = ce == kNoEnd ? -1 : std::max<int64_t>(ce - settings.getCutStart(), 0);
    } else {
        const int64_t length = source ? source->GetAudioLength() : 0;
        span = length > 0 ? length : -1;
    }
    const double gain =
        blendavo::fadeGain(frame->GetTimestamp(), span, settings.getFadeInLength(), settings.getFadeOutLength());
    // Full gain is skipped too, which spares other formats a needless conversion both ways.
    if (gain < 0.0 || gain == 1.0)
        return;

    const int rate = frame->GetSampleRate(), format = frame->GetSampleFormat(), channels = frame->GetChannel();
    if (format == OV_SAMPLE_FMT_S16) {
        scaleS16(frame, gain);
        return;
    }
    if (!conv.keep || conv.rate != rate || conv.format != format || conv.channels != channels) {
        conv.release();
        conv.toS16 = OVGetResampleContext(rate, format, channels, rate, OV_SAMPLE_FMT_S16, channels);
        conv.back = OVGetResampleContext(rate, OV_SAMPLE_FMT_S16, channels, rate, format, channels);
        conv.rate = rate;
        conv.format = format;
        conv.channels = channels;
    }
    // Both converters are checked before the first conversion, so a frame is not turned into
    // 16-bit without a way back.
    if (conv.toS16 && conv.back && frame->Resample(conv.toS16)) {
        scaleS16(frame, gain);
        frame->Resample(conv.back);
    } else if (!conv.warned) {
        conv.warned = true;
        COVObject::LogMessage(OV_LOG_WARNING, "audio edit: cannot fade samples of format %d; frame left unfaded",
                              format);
    }
    if (!conv.keep)
        conv.release();
}

} // namespace detail
} // namespace blendavo
