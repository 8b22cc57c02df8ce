/*
 * Describes what a DVD-Video output may contain: one MPEG-2 video codec and one AC-3 audio codec,
 * each with lists of allowed settings and a default position in each list. The constructor fills
 * the lists, registers both codecs and then applies the NTSC norm and 16:9. Choosing a norm later
 * moves the default resolution and frame rate together, so the two never come from different norms
 * through that call.
 */
#include "OVCodecs/COVDVDMuxerContext.h"

#include <cstdio>

namespace {

OVRational rational(int first, int second, const char* name)
{
    OVRational r;
    r.first = first;
    r.second = second;
    // snprintf cuts a name that is too long to the size of the field and still terminates it.
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

OVElement element(int value, const char* name)
{
    OVElement e;
    e.value = value;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    return e;
}

// List positions the norm selects; the lists are built in this order.
constexpr int kNtscIndex = 0;
constexpr int kPalIndex = 1;

} // namespace

COVDVDMuxerContext::COVDVDMuxerContext()
    : COVMuxerContext(OV_MUXER_ID_DVD)
{
    setLongName("DVD-Video");
    setDesci("MPEG-2 video with AC-3 audio for DVD players");

    auto* video = new COVEncodecContext(OV_CODEC_ID_MPEG2VIDEO);
    // Resolutions and frame rates must keep the same order, NTSC first and PAL second, since
    // setUsedNorm uses one index for both lists.
    video->addSupportResolution(rational(720, 480, "720x480"));
    video->addSupportResolution(rational(720, 576, "720x576"));
    video->addSupportFramerate(rational(30000, 1001, "29.970 FPS"));
    video->addSupportFramerate(rational(25, 1, "25 FPS"));
    // DVD-Video caps the total stream near 10 Mbit/s; leave room for audio.
    video->addSupportBitrate(element(4000000, "4000000 bps"));
    video->addSupportBitrate(element(6000000, "6000000 bps"));
    video->addSupportBitrate(element(8000000, "8000000 bps"));
    // A position in the list, not a rate: 1 selects 6000000 bps.
    video->setDefaultBitrate(1);
    addVideoEncodeContext(video);

    auto* audio = new COVEncodecContext(OV_CODEC_ID_AC3);
    audio->addSupportSamplerate(element(48000, "48000 Hz"));
    audio->setDefaultSamplerate(0);
    audio->addSupportChannel(element(2, "2.0 Stereo"));
    audio->setDefaultChannel(0);
    audio->addSupportBitrate(element(192000, "192000 bps"));
    audio->addSupportBitrate(element(256000, "256000 bps"));
    audio->addSupportBitrate(element(448000, "448000 bps"));
    audio->setDefaultBitrate(0);
    audio->addSupportSampleFormat(1);
    audio->setDefaultSampleFormat(0);
    addAudioEncodeContext(audio);

    setDefaultVideoEncodec(0);
    setDefaultAudioEncodec(0);
    // Has to follow addVideoEncodeContext: setUsedNorm loops over the registered video codecs and
    // would otherwise find none to set defaults on.
    setUsedNorm(kNormNTSC);
    setUsedPixAspect(kAspect16x9);
}

COVDVDMuxerContext::~COVDVDMuxerContext() = default;

bool COVDVDMuxerContext::setUsedPixAspect(int aspect)
{
    if (aspect != kAspect4x3 && aspect != kAspect16x9)
        return false;
    m_aspect = aspect;
    return true;
}

bool COVDVDMuxerContext::setUsedNorm(int norm)
{
    // An unknown norm is refused before anything changes, so m_norm and the codec defaults stay in
    // step.
    if (norm != kNormNTSC && norm != kNormPAL)
        return false;
    m_norm = norm;
    // PAL gives index 1, hence 720x576 at 25 FPS; NTSC gives 0, hence 720x480 at 30000/1001.
    const int index = norm == kNormPAL ? kPalIndex : kNtscIndex;
    for (int i = 0; i < getSupportVideoCodecCount(); ++i) {
        COVEncodecContext* video = getVideoCodec(i);
        video->setDefaultResolution(index);
        video->setDefaultFramerate(index);
    }
    return true;
}

bool COVDVDMuxerContext::setUsedAudioCodecs(int index)
{
    // The lookup doubles as the range check: an index without a codec leaves the current selection
    // alone.
    if (!getAudioCodec(index))
        return false;
    setUsedAudioCodec(index);
    return true;
}

OVRational COVDVDMuxerContext::getUsedDisplayAspect() const
{
    // Two cases are enough because setUsedPixAspect accepts only these two values. The ratio is
    // that of the displayed picture, not of the stored 720-pixel-wide frame.
    return m_aspect == kAspect4x3 ? rational(4, 3, "4:3") : rational(16, 9, "16:9");
}
