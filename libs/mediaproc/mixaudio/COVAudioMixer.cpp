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
    m_items.AddObject(item);
    m_length = std::max(m_length, startTime + keepTime);
    return true;
}

bool COVAudioMixer::addAudioItem(IOVDecoderInterface* source, bool clone, int64_t startTime, int64_t keepTime)
{
    m_items.AddObject(
        new COVAudioMixerItem(source, clone, m_sampleRate, m_channels, m_sampleFormat, startTime, keepTime));
    m_length = std::max(m_length, startTime + keepTime);
    return true;
}

void COVAudioMixer::clearAudioItem()
{
    m_items.Clear();
    m_length = 0;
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
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const COVAudioMixerItem* item = getItem(i);
        copy->m_items.AddObject(new COVAudioMixerItem(item->getDecode(), true, item->getSampleRate(),
                                                      item->getChannel(), item->getSampleFormat(),
                                                      item->getStartTime(), item->getKeepTime()));
    }
    copy->m_length = m_length;
    return copy;
}

bool COVAudioMixer::StartDecoder()
{
    for (int i = 0; i < m_items.GetCount(); ++i)
        getItem(i)->startDecode();
    m_mixTime = 0;
    return true;
}

bool COVAudioMixer::SeekMediaFile(int64_t t)
{
    m_mixTime = t;
    for (int i = 0; i < m_items.GetCount(); ++i)
        getItem(i)->seeKTime(t);
    return true;
}

COVAudioFrame* COVAudioMixer::GetNextAudioFrame()
{
    if (m_mixTime > m_length)
        return nullptr;

    // A consumer may have converted the frame in place; its old samples are
    // cleared below anyway, so only format and size need restoring.
    const int frameBytes =
        blendavo::audioBytesForTicks(m_sampleRate, m_sampleFormat, m_channels, OV_SYSTEM_AUDIO_FRAME_TICKS);
    if (m_frame->NeedResample(m_sampleRate, m_sampleFormat, m_channels) || m_frame->GetDataSize() != frameBytes)
        resetOutputFrame();

    const int bytesPerSample = OVGetBitsPerSampleFormat(m_sampleFormat) / 8;
    const int n = bytesPerSample > 0 ? m_frame->GetDataSize() / bytesPerSample : 0;
    unsigned char* out = m_frame->GetDataPointer();
    if (out)
        std::memset(out, 0, static_cast<size_t>(m_frame->GetDataSize()));

    m_mixTime += OV_SYSTEM_AUDIO_FRAME_TICKS;

    // Activity is tested against the end of the frame being produced, so it
    // holds for every sample of the frame.
    m_active.clear();
    for (int i = 0; i < m_items.GetCount(); ++i) {
        COVAudioMixerItem* item = getItem(i);
        if (item->getStartTime() < m_mixTime && m_mixTime <= item->getStartTime() + item->getKeepTime())
            m_active.push_back(item);
    }

    const bool mix16 = m_sampleFormat == OV_SAMPLE_FMT_S16;
    if (mix16) {
        m_max.assign(static_cast<size_t>(n), 0);
        m_min.assign(static_cast<size_t>(n), 0);
    }
    for (COVAudioMixerItem* item : m_active) {
        const bool readable = mix16 && item->getSampleFormat() == OV_SAMPLE_FMT_S16;
        int pos = 0;
        while (pos < n) {
            const unsigned char* run = nullptr;
            const int got = item->takeRun(n - pos, &run);
            if (got == 0)
                break; // nothing more from this item: its samples stay unfilled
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

    m_frame->SetTimestamp(m_mixTime);
    return m_frame;
}
