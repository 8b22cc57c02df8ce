/*
 * Supplies one timed item of the mix with samples in the mix's format. takeRun hands out stretches
 * of the current frame; when that is used up, setFrame pulls the next one from the source,
 * converts it if its format differs, and at the source's end empties the resampler. An owned
 * source may be handed to an opener first: until that has finished, starts and seeks are only
 * recorded, and settleOpen applies them before the first pull. A start or seek also discards the
 * current frame and the resampler's contents, so no sound from the old position leaks into the new
 * one.
 */
#include "COVAudioMixerItem.h"

#include "AudioOpenAhead.h"
#include "OVCodecs/OVResample.h"

#include <algorithm>

COVAudioMixerItem::COVAudioMixerItem(IOVDecoderInterface* source, bool clone, int sampleRate, int channels,
                                     int sampleFormat, int64_t startTime, int64_t keepTime)
    : m_sampleRate(sampleRate)
    , m_channels(channels)
    , m_sampleFormat(sampleFormat)
    , m_startTime(startTime)
    , m_keepTime(keepTime)
{
    setDecode(source, clone);
}

COVAudioMixerItem::~COVAudioMixerItem()
{
    // The frame came from the source, so it is given back while that source still exists.
    dropFrame();
    releaseSource();
    OVFreeResampleContext(m_converter);
}

// A source that is still with the opener is not deleted here, because the opener may be using it;
// the item just forgets its pointer. Otherwise only an owned source is deleted.
void COVAudioMixerItem::releaseSource()
{
    if (m_opening) {
        m_opening->abandon(); // never waits: an edit drops items mid-open
        m_opening.reset();
        m_template.reset();
    } else if (m_ownsSource) {
        delete m_source;
    }
    m_source = nullptr;
    m_ownsSource = false;
}

void COVAudioMixerItem::setDecode(IOVDecoderInterface* source, bool clone)
{
    adoptDecode(source && clone ? source->Clone() : source);
    // adoptDecode marks any non-null source as owned. This narrows it to clones, so a source
    // passed without clone stays the caller's.
    m_ownsSource = source && clone && m_source;
}

void COVAudioMixerItem::adoptDecode(IOVDecoderInterface* source)
{
    dropFrame();
    // Adopting the very source that is being opened must wait for the opener, since from here on
    // the item uses it directly.
    if (m_opening && m_source == source) {
        m_opening->waitDone();
        m_opening.reset();
        m_template.reset();
    } else if (m_source != source) {
        releaseSource();
    }
    m_source = source;
    m_played = m_ended = false;
    m_fromStart = true;
    m_handed = m_startWanted = false;
    m_wantedAt = m_silent = 0;
    m_ownsSource = source != nullptr;
}

IOVDecoderInterface* COVAudioMixerItem::sourceForCopies() const
{
    // While the opener works on m_source, copies are cloned from the untouched template instead.
    return m_opening ? m_template.get() : m_source;
}

void COVAudioMixerItem::openAhead()
{
    // A borrowed source is never handed over, and m_handed limits an owned one to a single
    // handover.
    if (m_openMode == OVOpenAhead::Off || m_handed || !m_source || !m_ownsSource)
        return;
    m_handed = true;
    // The template has to be cloned before the opener gets the source; afterwards m_source must be
    // left alone until the opening is done.
    m_template.reset(m_source->Clone());
    m_opening = blendavo::detail::openLater(m_source);
}

// Returns true once the source may be pulled. In Waited mode it blocks for that; otherwise it
// returns false while the opening runs, and takeRun fills in with silence.
bool COVAudioMixerItem::settleOpen()
{
    if (!m_opening && m_openMode != OVOpenAhead::Off)
        openAhead(); // an item added since the mix was started
    if (!m_opening)
        return true;
    if (m_openMode == OVOpenAhead::Waited)
        m_opening->waitDone();
    else if (!m_opening->done())
        return false;
    m_opening.reset();
    m_template.reset();
    // To the nearest tick, so the source lands on the sample the mix is at.
    const int64_t silentTicks = m_channels > 0 && m_sampleRate > 0
        ? (m_silent / m_channels * OV_TICKS_PER_SECOND + m_sampleRate / 2) / m_sampleRate
        : 0;
    if (m_startWanted)
        m_source->StartDecoder();
    // The silence already played counts as played time, so the source joins where the mix is now.
    // For example, 2304 silent samples in 2 channels at 44100 Hz are 1152 sample frames, or 261224
    // ticks, added to the wanted position.
    m_source->SeekMediaFile(m_wantedAt + silentTicks);
    // The source now starts part-way in, so a null from its first pull means its real end and must
    // not restart the song.
    if (silentTicks > 0)
        m_fromStart = false;
    m_startWanted = false;
    m_wantedAt = m_silent = 0;
    return true;
}

void COVAudioMixerItem::dropFrame()
{
    if (m_frame)
        m_frame->SignalSemaSucceed();
    m_frame = nullptr;
    m_readPos = nullptr;
    m_samplesLeft = 0;
}

void COVAudioMixerItem::resetConverter()
{
    OVFreeResampleContext(m_converter);
    m_converter = nullptr;
    m_convFed = false;
}

bool COVAudioMixerItem::takeConverterTail()
{
    if (!m_converter || !m_convFed)
        return false;
    // An empty frame of the source's format makes the converter give up
    // what it holds back for the samples that were to follow.
    if (!m_tail)
        m_tail = std::make_unique<COVAudioFrame>(m_convRate, m_convFormat, m_convChannels, nullptr);
    m_tail->SetDecodeFormat(m_convRate, m_convFormat, m_convChannels);
    m_tail->SetDecodeDataSize(0);
    const bool ok = m_tail->Resample(m_converter);
    // Freed after giving its tail, so a second call at the same end finds no converter and returns
    // false.
    resetConverter();
    if (!ok || m_tail->GetDataSize() <= 0 || !m_tail->GetDataPointer())
        return false;
    m_readPos = m_tail->GetDataPointer();
    const int bytesPerSample = OVGetBitsPerSampleFormat(m_sampleFormat) / 8;
    m_samplesLeft = bytesPerSample > 0 ? m_tail->GetDataSize() / bytesPerSample : 0;
    return m_samplesLeft > 0;
}

void COVAudioMixerItem::startDecode()
{
    dropFrame();
    resetConverter(); // what it holds belongs to the old position
    m_played = m_ended = false;
    m_fromStart = true;
    if (!m_source)
        return;
    // The source is with the opener, so the start is only noted; settleOpen carries it out.
    if (m_opening) {
        m_startWanted = true;
        m_wantedAt = m_silent = 0;
        return;
    }
    m_source->StartDecoder();
    m_source->SeekMediaFile(0);
}

void COVAudioMixerItem::seeKTime(int64_t t)
{
    // With a start of 20000000 and a keep time of 50000000, seeking to 30000000 puts the source at
    // 10000000. A time at or before the start, or at or past the end, puts it at 0.
    const bool inside = m_startTime < t && t < m_startTime + m_keepTime;
    if (m_opening) {
        m_wantedAt = inside ? t - m_startTime : 0;
        m_silent = 0;
    } else if (m_source) {
        m_source->SeekMediaFile(inside ? t - m_startTime : 0);
    }
    dropFrame();
    resetConverter();
    m_played = m_ended = false;
    m_fromStart = !inside;
}

bool COVAudioMixerItem::convert(COVAudioFrame* frame)
{
    const int rate = frame->GetSampleRate(), format = frame->GetSampleFormat(), channels = frame->GetChannel();
    // The resampler is kept across frames because it carries samples over from one to the next;
    // only a change in the source's format builds a new one.
    if (!m_converter || m_convRate != rate || m_convFormat != format || m_convChannels != channels) {
        OVFreeResampleContext(m_converter);
        m_converter = OVGetResampleContext(rate, format, channels, m_sampleRate, m_sampleFormat, m_channels);
        m_convRate = rate;
        m_convFormat = format;
        m_convChannels = channels;
        m_convFed = false;
    }
    if (m_converter && frame->Resample(m_converter)) {
        m_convFed = true;
        return true;
    }
    // Warned once per item, as a failing format would otherwise log on every pull.
    if (!m_warned) {
        m_warned = true;
        COVObject::LogMessage(OV_LOG_WARNING, "audio mixer: cannot convert audio of %d Hz, format %d, %d channels; "
                                              "the item stays silent", rate, format, channels);
    }
    return false;
}

bool COVAudioMixerItem::setFrame()
{
    dropFrame();
    if (!m_source || m_ended)
        return false;
    m_handed = true; // opened here: nothing left to open ahead
    COVAudioFrame* frame = m_source->GetNextAudioFrame();
    if (!frame) {
        // The source's end: the converter's held-back samples are its last.
        // Pulled again, the source would start its song over, which is the
        // right place only for an item put at its song's start that has
        // played nothing yet. Put anywhere else (a seek into the silent tail
        // of a clip longer than its song), the end stays the end.
        m_ended = m_played || !m_fromStart;
        if (takeConverterTail())
            return true;
        if (m_ended)
            return false;
        frame = m_source->GetNextAudioFrame();
    }
    if (!frame)
        return false;
    m_played = true;
    if (m_source->IsAudioReadShort())
        noteReadShort(-1.0);
    if (frame->NeedResample(m_sampleRate, m_sampleFormat, m_channels) && !convert(frame)) {
        // The frame was not stored in m_frame, so dropFrame would not give it back later.
        frame->SignalSemaSucceed();
        return false;
    }
    m_frame = frame;
    m_readPos = frame->GetDataPointer();
    const int bytesPerSample = OVGetBitsPerSampleFormat(m_sampleFormat) / 8;
    m_samplesLeft = bytesPerSample > 0 && m_readPos ? frame->GetDataSize() / bytesPerSample : 0;
    return m_samplesLeft > 0;
}

// Counts single samples over all channels, not sample frames. The run may be shorter than asked,
// so the caller loops until it has enough or gets 0. The pointer holds only until the next call,
// which may drop the frame behind it.
int COVAudioMixerItem::takeRun(int count, const unsigned char** run)
{
    if (count <= 0)
        return 0;
    if (m_source && !settleOpen()) {
        static const unsigned char silence[16384] = {};
        const int bytesPerSample = std::max(OVGetBitsPerSampleFormat(m_sampleFormat) / 8, 1);
        // At 16 bits the buffer holds 8192 samples, so a longer request is answered in several
        // runs.
        const int n = std::min(count, static_cast<int>(sizeof silence) / bytesPerSample);
        *run = silence;
        m_silent += n;
        return n;
    }
    // A resampler may hold back a frame's worth at the start: skip a few
    // empty frames rather than fall silent for the rest of the mix frame.
    for (int attempt = 0; m_samplesLeft == 0; ++attempt) {
        // A false setFrame that still left a frame means an empty one, which is worth another try;
        // without a frame there is nothing more to read. Four pulls are the limit.
        if (attempt == 4 || (!setFrame() && !m_frame))
            return 0;
    }
    const int n = std::min(count, m_samplesLeft);
    *run = m_readPos;
    m_readPos += static_cast<size_t>(n) * (OVGetBitsPerSampleFormat(m_sampleFormat) / 8);
    m_samplesLeft -= n;
    return n;
}

void COVAudioMixerItem::ranOut(int64_t missing)
{
    // missing is in sample frames. Both sides are multiplied by the rate instead of dividing, so
    // no fraction is lost; shortfalls up to the limit are not reported.
    if (m_sampleRate > 0 && missing * OV_TICKS_PER_SECOND > OV_READ_SHORT_TICKS * m_sampleRate)
        noteReadShort(static_cast<double>(missing) / m_sampleRate);
}

void COVAudioMixerItem::noteReadShort(double missingSeconds)
{
    // exchange returns the earlier value, so only the first report is logged. A negative length
    // means the missing time is unknown and picks the message without it.
    if (m_readShort.exchange(true))
        return;
    const double at = static_cast<double>(m_startTime) / OV_TICKS_PER_SECOND;
    if (missingSeconds >= 0)
        COVObject::LogMessage(OV_LOG_WARNING,
                              "audio mixer: the song of the clip at %.3f s could not be read to its end: it stops "
                              "%.3f s before the clip does; the rest of the clip is silent",
                              at, missingSeconds);
    else
        COVObject::LogMessage(OV_LOG_WARNING,
                              "audio mixer: the song of the clip at %.3f s could not be read to its end; "
                              "the rest of the clip is silent",
                              at);
}

// Steps by one sample of one channel, so a stereo sample frame takes two calls; null when the item
// has nothing more.
const unsigned char* COVAudioMixerItem::getNextBytes()
{
    const unsigned char* sample = nullptr;
    return takeRun(1, &sample) == 1 ? sample : nullptr;
}
