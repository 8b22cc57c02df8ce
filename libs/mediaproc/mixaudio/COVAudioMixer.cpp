#include "COVAudioMixer.h"

#include "COVAudioEditDecode.h"

#include <algorithm>
#include <cstring>

namespace {

// Running extremes of one item's run of samples. Kept out of line so the
// restrict promise survives and the loop is vectorised.
[[gnu::noinline]] void accumulate(const int16_t* __restrict in, int16_t* __restrict hi, int16_t* __restrict lo, int count)
{
    for (int i = 0; i < count; ++i) {
        hi[i] = std::max(hi[i], in[i]);
        lo[i] = std::min(lo[i], in[i]);
    }
}

} // namespace

namespace blendavo {

int audioBytesForTicks(int sampleRate, int sampleFormat, int channels, int64_t ticks)
{
    const int frameBytes = channels * (OVGetBitsPerSampleFormat(sampleFormat) / 8);
    if (frameBytes <= 0 || sampleRate <= 0 || ticks <= 0)
        return 0;
    const float bytesPerSecond = static_cast<float>(sampleRate) * static_cast<float>(frameBytes);
    const int bytes = static_cast<int>(bytesPerSecond * static_cast<float>(ticks) / 10000000.0f);
    return (bytes + frameBytes - 1) / frameBytes * frameBytes;
}

int16_t mixSmapleData(const int16_t* values, int count)
{
    // Starting both extremes at 0 folds the sign cases into one sum.
    int maxValue = 0, minValue = 0;
    for (int i = 0; i < count; ++i) {
        maxValue = std::max<int>(maxValue, values[i]);
        minValue = std::min<int>(minValue, values[i]);
    }
    return static_cast<int16_t>(maxValue + minValue);
}

} // namespace blendavo

COVAudioMixer::COVAudioMixer()
    : m_frame(new COVAudioFrame(m_sampleRate, m_sampleFormat, m_channels, nullptr))
{
    resetOutputFrame();
}

COVAudioMixer::~COVAudioMixer()
{
    m_items.Clear();
    delete m_frame;
}

void COVAudioMixer::resetOutputFrame()
{
    m_frame->SetDecodeFormat(m_sampleRate, m_sampleFormat, m_channels);
    m_frame->SetDecodeDataSize(
        blendavo::audioBytesForTicks(m_sampleRate, m_sampleFormat, m_channels, OV_SYSTEM_AUDIO_FRAME_TICKS));
}

bool COVAudioMixer::addAudioItemForEdit(IOVDecoderInterface* source, bool, const COVAudioEditContext& settings,
                                        int64_t startTime, int64_t keepTime)
{
    auto* item = new COVAudioMixerItem(nullptr, false, m_sampleRate, m_channels, m_sampleFormat, startTime, keepTime);
    item->adoptDecode(new COVAudioEditDecode(source, true, settings));
    item->setOpenAhead(m_openMode);
    if (m_started)
        item->openAhead(); // music edited while a consumer plays the mix
    m_items.AddObject(item);
    m_length = std::max(m_length, startTime + keepTime);
    return true;
}

bool COVAudioMixer::addAudioItem(IOVDecoderInterface* source, bool clone, int64_t startTime, int64_t keepTime)
{
    auto* item = new COVAudioMixerItem(source, clone, m_sampleRate, m_channels, m_sampleFormat, startTime, keepTime);
    item->setOpenAhead(m_openMode);
    if (m_started)
        item->openAhead(); // music edited while a consumer plays the mix
    m_items.AddObject(item);
    m_length = std::max(m_length, startTime + keepTime);
    return true;
}

void COVAudioMixer::clearAudioItem()
{
    m_items.Clear();
    m_length = 0;
}

void COVAudioMixer::setOpenAhead(OVOpenAhead mode)
{
    m_openMode = mode;
    for (int i = 0; i < m_items.GetCount(); ++i)
        getItem(i)->setOpenAhead(mode);
}

void COVAudioMixer::openAhead()
{
    for (int i = 0; i < m_items.GetCount(); ++i)
        getItem(i)->openAhead();
}

COVAudioMixerItem* COVAudioMixer::getItem(int index) const
{
    return static_cast<COVAudioMixerItem*>(m_items.GetObject(index));
}

int COVAudioMixer::GetAudioBitrate()
{
    return OVGetBitsPerSampleFormat(m_sampleFormat) / 8 * m_channels * m_sampleRate;
}

IOVDecoderInterface* COVAudioMixer::Clone()
{
    auto* copy = new COVAudioMixer;
    copy->m_sampleRate = m_sampleRate;
    copy->m_channels = m_channels;
    copy->m_sampleFormat = m_sampleFormat;
    copy->resetOutputFrame();
    copy->m_openMode = m_openMode;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const COVAudioMixerItem* item = getItem(i);
        auto* mine = new COVAudioMixerItem(item->sourceForCopies(), true, item->getSampleRate(), item->getChannel(),
                                           item->getSampleFormat(), item->getStartTime(), item->getKeepTime());
        mine->setOpenAhead(m_openMode);
        copy->m_items.AddObject(mine);
    }
    copy->m_length = m_length;
    return copy;
}

int64_t COVAudioMixer::sampleAt(int64_t t) const
{
    // Nearest sample: items that meet in time meet at the same sample.
    const int64_t whole = t / OV_TICKS_PER_SECOND, part = t % OV_TICKS_PER_SECOND;
    return whole * m_sampleRate + (part * m_sampleRate + OV_TICKS_PER_SECOND / 2) / OV_TICKS_PER_SECOND;
}

void COVAudioMixer::anchorAt(int64_t t)
{
    m_mixTime = t;
    m_anchorTime = t;
    m_anchorSample = sampleAt(std::max<int64_t>(t, 0));
    m_produced = 0;
}

bool COVAudioMixer::StartDecoder()
{
    m_started = true;
    openAhead();
    for (int i = 0; i < m_items.GetCount(); ++i)
        getItem(i)->startDecode();
    anchorAt(0);
    return true;
}

bool COVAudioMixer::SeekMediaFile(int64_t t)
{
    anchorAt(t);
    m_started = true;
    openAhead();
    for (int i = 0; i < m_items.GetCount(); ++i)
        getItem(i)->seeKTime(t);
    return true;
}

COVAudioFrame* COVAudioMixer::GetNextAudioFrame()
{
    // The mix holds exactly the samples of its length; only its last frame
    // may be shorter than a whole one.
    if (m_channels <= 0)
        return nullptr;
    // A consumer may have converted the frame in place; its old samples are
    // cleared below anyway, so only format and size need restoring.
    const int frameBytes =
        blendavo::audioBytesForTicks(m_sampleRate, m_sampleFormat, m_channels, OV_SYSTEM_AUDIO_FRAME_TICKS);
    const int bytesPerSample = OVGetBitsPerSampleFormat(m_sampleFormat) / 8;
    const int wholeFrame = bytesPerSample > 0 ? frameBytes / (bytesPerSample * m_channels) : 0;
    // A mix without a length still gives one silent frame, as it always did.
    const int64_t first = m_anchorSample + m_produced;
    const int64_t left = (m_length > 0 ? sampleAt(m_length) : wholeFrame) - first;
    if (left <= 0)
        return nullptr;
    const int frameSamples = static_cast<int>(std::min<int64_t>(wholeFrame, left));
    if (frameSamples <= 0)
        return nullptr;
    const int wanted = frameSamples * m_channels * bytesPerSample;
    if (m_frame->NeedResample(m_sampleRate, m_sampleFormat, m_channels) || m_frame->GetDataSize() != wanted) {
        m_frame->SetDecodeFormat(m_sampleRate, m_sampleFormat, m_channels);
        m_frame->SetDecodeDataSize(wanted);
    }

    const int n = frameSamples * m_channels;
    unsigned char* out = m_frame->GetDataPointer();
    if (out)
        std::memset(out, 0, static_cast<size_t>(m_frame->GetDataSize()));
    const int64_t last = first + frameSamples;

    // Each item covers the samples from its start to its end, each rounded
    // to the nearest sample; within a frame it fills only those.
    m_active.clear();
    m_spans.clear();
    for (int i = 0; i < m_items.GetCount(); ++i) {
        COVAudioMixerItem* item = getItem(i);
        const int64_t a = sampleAt(item->getStartTime());
        const int64_t b = sampleAt(item->getStartTime() + item->getKeepTime());
        const int64_t lo = std::max(a, first), hi = std::min(b, last);
        if (lo >= hi)
            continue;
        m_active.push_back(item);
        m_spans.push_back({static_cast<int>(lo - first) * m_channels, static_cast<int>(hi - first) * m_channels});
    }

    const bool mix16 = m_sampleFormat == OV_SAMPLE_FMT_S16;
    if (mix16) {
        m_max.assign(static_cast<size_t>(n), 0);
        m_min.assign(static_cast<size_t>(n), 0);
    }
    for (size_t k = 0; k < m_active.size(); ++k) {
        COVAudioMixerItem* item = m_active[k];
        const bool readable = mix16 && item->getSampleFormat() == OV_SAMPLE_FMT_S16;
        int pos = m_spans[k].first;
        const int end = m_spans[k].second;
        while (pos < end) {
            const unsigned char* run = nullptr;
            const int got = item->takeRun(end - pos, &run);
            if (got == 0) {
                // Nothing more from this item: its samples stay unfilled.
                item->ranOut(sampleAt(item->getStartTime() + item->getKeepTime()) - first - pos / m_channels);
                break;
            }
            if (readable)
                accumulate(reinterpret_cast<const int16_t*>(run), m_max.data() + pos, m_min.data() + pos, got);
            pos += got;
        }
    }
    if (mix16 && out) {
        auto* samples = reinterpret_cast<int16_t*>(out);
        for (int i = 0; i < n; ++i)
            samples[i] = static_cast<int16_t>(m_max[i] + m_min[i]);
    } else if (out && m_sampleFormat == OV_SAMPLE_FMT_U8) {
        std::memset(out, 0x80, static_cast<size_t>(m_frame->GetDataSize())); // unsigned silence
    }

    // Stamped with the time after its last sample, counted in samples from
    // the last start or seek so that stamps never drift from the sound.
    m_produced += frameSamples;
    m_mixTime = m_anchorTime + m_produced * OV_TICKS_PER_SECOND / m_sampleRate;
    m_frame->SetTimestamp(m_mixTime);
    return m_frame;
}
