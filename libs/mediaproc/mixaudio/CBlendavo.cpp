/*
 * Adds timed items into one reused 16-bit frame, window by window. Each getNextAudioFrame call
 * clears the frame, works out how much of each item falls in the window at m_mixTime, pulls that
 * many samples from the item and adds them with saturation, then moves the mix time on. Items keep
 * a pointer back to the mixer and read its rate and channels when they convert. m_length is
 * refreshed by addTrackItem and decides when the mix ends.
 */
#include "CBlendavo.h"

#include "COVAudioMixer.h"

#include <algorithm>
#include <cstring>

namespace {
// The mix window is one tick longer than the step between frames.
constexpr int64_t kWindowTicks = 261225;
} // namespace

CBlendavo::CBlendavo()
    : m_frame(OV_SYSTEM_SAMPLE_RATE, OV_SAMPLE_FMT_S16, OV_SYSTEM_CHANNELS, nullptr)
{
    // The frame carries the 16-bit samples the mixer writes into it.
    m_frame.SetDecodeDataSize(
        blendavo::audioBytesForTicks(m_sampleRate, OV_SAMPLE_FMT_S16, m_channels, kWindowTicks));
}

CBlendavo::~CBlendavo()
{
    clearItem();
}

int64_t CBlendavo::addTrackItem(IOVDecoderInterface* decoder, const COVAudioTrackContext& context)
{
    if (!decoder)
        return m_length;
    decoder->StartDecoder();
    m_items.AddObject(new CBlendavoItem(decoder, context, this));
    m_length = getCurLength();
    return m_length;
}

int64_t CBlendavo::getCurLength()
{
    if (m_items.GetCount() == 0)
        return 0;
    // Sorting puts the latest end last. It may also move items, so an index from before
    // addTrackItem can name another item afterwards.
    m_items.Sort(0);
    return getItem(m_items.GetCount() - 1)->getEndTime();
}

void CBlendavo::clearItem()
{
    m_length = 0;
    m_items.Clear();
}

CBlendavoItem* CBlendavo::getItem(int index) const
{
    return static_cast<CBlendavoItem*>(m_items.GetObject(index));
}

void CBlendavo::seekTime(int64_t t)
{
    for (int i = 0; i < m_items.GetCount(); ++i)
        getItem(i)->seekTime(t);
    m_mixTime = t;
}

int64_t CBlendavo::ticksToSamples(int64_t ticks) const
{
    // Multiplies before dividing to keep precision; part samples are dropped.
    return ticks * m_sampleRate / OV_TICKS_PER_SECOND;
}

// With T = 100, L = 50, S = 120, K = 100 the window ends at 150 inside the item, giving 150 - 120
// = 30 ticks. At T = 200 the item ends first, giving 220 - 200 = 20. outFlag is written only when
// T >= S, so the caller must set it to 0 beforehand.
int CBlendavo::getCorssSampleCountWithCurTimeStamp(int64_t T, int64_t L, int64_t S, int64_t K, int* outFlag) const
{
    if (S + K < T || T + L < S)
        return 0;
    if (T >= S) {
        if (outFlag)
            *outFlag = 1;
        return static_cast<int>(ticksToSamples(T + L <= S + K ? L : S + K - T));
    }
    return static_cast<int>(ticksToSamples(T + L <= S + K ? T + L - S : K));
}

int16_t CBlendavo::adjust16FormatAdd(int16_t a, int16_t b)
{
    // The sum is made in int: 30000 + 10000 is 40000 and is held at 32767 instead of wrapping.
    return static_cast<int16_t>(std::clamp(static_cast<int>(a) + static_cast<int>(b), -32768, 32767));
}

COVAudioFrame* CBlendavo::getNextAudioFrame()
{
    const int bytes = blendavo::audioBytesForTicks(m_sampleRate, OV_SAMPLE_FMT_S16, m_channels, kWindowTicks);
    // Set on each call, as the rate and channel setters may have been used since the last frame.
    // The clearing below gives silence where no item plays and a zero start for the sums.
    m_frame.SetDecodeFormat(m_sampleRate, OV_SAMPLE_FMT_S16, m_channels);
    m_frame.SetDecodeDataSize(bytes);
    if (m_frame.GetDataPointer())
        std::memset(m_frame.GetDataPointer(), 0, static_cast<size_t>(bytes));

    if (m_mixTime >= m_length) {
        // Only the mix time returns to 0. The items keep their read positions, so playing again
        // from the start needs seekTime(0).
        m_mixTime = 0;
        return nullptr;
    }
    if (m_items.GetCount() == 0 || m_channels <= 0)
        return nullptr;

    auto* out = reinterpret_cast<int16_t*>(m_frame.GetDataPointer());
    const int frameSamples = bytes / (2 * m_channels);
    for (int i = 0; i < m_items.GetCount(); ++i) {
        CBlendavoItem* item = getItem(i);
        const int64_t start = item->getTrackContext().getStartTime();
        const int64_t keep = item->getTrackContext().getKeepTime();
        int outFlag = 0;
        const int n = getCorssSampleCountWithCurTimeStamp(m_mixTime, kWindowTicks, start, keep, &outFlag);
        if (n <= 0)
            continue;
        // An item that starts inside the window begins at its own offset.
        const int offset = start > m_mixTime ? static_cast<int>(ticksToSamples(start - m_mixTime)) : 0;
        const int16_t* samples = item->getNextSampleCount(n);
        // Rounding ticks to samples could push offset + n past the frame, so the count is limited
        // to the room left and to the n samples the item supplied.
        const int count = std::clamp(frameSamples - offset, 0, n) * m_channels;
        int16_t* dst = out + static_cast<size_t>(offset) * m_channels;
        // Saturation happens after each item, so order can matter: 30000 + 10000 - 10000 ends at
        // 22767.
        for (int j = 0; j < count; ++j)
            dst[j] = adjust16FormatAdd(dst[j], samples[j]);
    }
    m_mixTime += OV_SYSTEM_AUDIO_FRAME_TICKS;
    m_frame.SetTimestamp(m_mixTime);
    return &m_frame;
}
