/*
 * Turns a borrowed decoder into a steady stream of 16-bit samples in the mixer's format.
 * getNextSampleCount copies from the current frame and calls nextFrame when it is used up;
 * nextFrame fetches through the edit settings and converts if needed. m_frame, m_readPos and
 * m_samplesLeft describe one held frame and change together. After the source ends, the item gives
 * silence until seekTime is called.
 */
#include "CBlendavoItem.h"

#include "CBlendavo.h"
#include "COVAudioEditDecode.h"

#include "OVCodecs/OVResample.h"

#include <algorithm>
#include <cstring>

namespace {
// Plain playback (cut from 0 to the end, no fades) for an item without settings.
const COVAudioEditContext& plainSettings()
{
    static const COVAudioEditContext plain;
    return plain;
}
} // namespace

CBlendavoItem::CBlendavoItem(IOVDecoderInterface* decoder, const COVAudioTrackContext& context, CBlendavo* mixer)
    : m_decoder(decoder)
    , m_context(context)
    , m_mixer(mixer)
{
}

// The decoder is borrowed and is not deleted, but a frame still held must be signalled.
CBlendavoItem::~CBlendavoItem()
{
    dropFrame();
    OVFreeResampleContext(m_converter);
}

int CBlendavoItem::comparators(const COVObject* other) const
{
    const auto* item = dynamic_cast<const CBlendavoItem*>(other);
    if (!item)
        return 0;
    const int64_t mine = getEndTime(), theirs = item->getEndTime();
    // Compared, not subtracted, because a 64-bit difference may not fit the int result.
    return mine > theirs ? 1 : (mine == theirs ? 0 : -1);
}

const COVAudioEditContext* CBlendavoItem::settings() const
{
    const COVAudioEditContext* s = m_context.getAudioEditContext();
    return s ? s : &plainSettings();
}

void CBlendavoItem::dropFrame()
{
    // m_readPos points into this frame, so it is cleared along with the frame.
    if (m_frame)
        m_frame->SignalSemaSucceed();
    m_frame = nullptr;
    m_readPos = nullptr;
    m_samplesLeft = 0;
}

void CBlendavoItem::seekTime(int64_t t)
{
    dropFrame();
    m_ended = false;
    // For an item starting at 5000, mix time 8000 becomes 3000 in the item, and 2000 becomes 0.
    seekAudioFrame(std::max<int64_t>(t - m_context.getStartTime(), 0), m_decoder, settings());
}

bool CBlendavoItem::nextFrame()
{
    dropFrame();
    if (m_ended)
        return false;
    COVAudioFrame* frame = getNextAudioFrameByContext(m_decoder, settings());
    if (!frame) {
        m_ended = true;
        return false;
    }
    const int rate = m_mixer->getSampleRate(), channels = m_mixer->getChannels();
    if (frame->NeedResample(rate, OV_SAMPLE_FMT_S16, channels)) {
        const int srcRate = frame->GetSampleRate(), srcFormat = frame->GetSampleFormat(),
                  srcChannels = frame->GetChannel();
        // A change on either side needs a new converter, since the mixer's rate or channels can be
        // set between frames.
        if (!m_converter || m_convRate != srcRate || m_convFormat != srcFormat || m_convChannels != srcChannels
            || m_dstRate != rate || m_dstChannels != channels) {
            OVFreeResampleContext(m_converter);
            m_converter = OVGetResampleContext(srcRate, srcFormat, srcChannels, rate, OV_SAMPLE_FMT_S16, channels);
            m_convRate = srcRate;
            m_convFormat = srcFormat;
            m_convChannels = srcChannels;
            m_dstRate = rate;
            m_dstChannels = channels;
        }
        if (!m_converter || !frame->Resample(m_converter)) {
            if (!m_warned) {
                m_warned = true;
                COVObject::LogMessage(OV_LOG_WARNING, "track mixer: cannot convert audio of %d Hz, format %d, "
                                                      "%d channels; the item stays silent",
                                      srcRate, srcFormat, srcChannels);
            }
            // This frame is not yet in m_frame, so dropFrame would miss it and it is signalled
            // here. m_ended stays false, so a later call tries the next frame.
            frame->SignalSemaSucceed();
            return false;
        }
    }
    m_frame = frame;
    m_readPos = reinterpret_cast<const int16_t*>(frame->GetDataPointer());
    // Counts single 16-bit values: 4096 bytes are 2048 values, or 1024 stereo sample frames.
    m_samplesLeft = m_readPos ? frame->GetDataSize() / 2 : 0;
    return true;
}

const int16_t* CBlendavoItem::getNextSampleCount(int n)
{
    const int channels = std::max(m_mixer->getChannels(), 0);
    const size_t total = static_cast<size_t>(std::max(n, 0)) * channels;
    // Starts as silence, so stopping early leaves the rest at 0. The buffer is reused, so the
    // returned pointer holds only until the next call.
    m_buffer.assign(total, 0);
    size_t filled = 0;
    int emptyFrames = 0;
    while (filled < total) {
        if (m_samplesLeft == 0) {
            if (!nextFrame())
                break;
            // A resampler may hold back the first frame; do not spin on empties.
            if (m_samplesLeft == 0 && ++emptyFrames > 4)
                break;
            continue;
        }
        // A frame may serve several calls. With 2000 values wanted and 2304 in the frame, 304 stay
        // for the next call, which uses them before fetching again.
        const size_t take = std::min(total - filled, static_cast<size_t>(m_samplesLeft));
        std::memcpy(m_buffer.data() + filled, m_readPos, take * sizeof(int16_t));
        m_readPos += take;
        m_samplesLeft -= static_cast<int>(take);
        filled += take;
    }
    return m_buffer.data();
}
