/*
 * Holds one block of decoded sound as raw bytes plus the rate, sample format and channel count
 * needed to read them. A producer sets the format and the byte size, then writes through the data
 * pointer; Resample later replaces bytes and format together. The buffer may be larger than the
 * sound in it, so m_size, not the buffer's length, says how much is valid.
 */
#include "OVCodecs/COVAudioFrame.h"

#include "ResampleInternal.h"

#include <algorithm>

extern "C" int OVGetBitsPerSampleFormat(int sampleFormat)
{
    switch (sampleFormat) {
    case OV_SAMPLE_FMT_S16: return 16;
    case OV_SAMPLE_FMT_U8: return 8;
    default: return 0;
    }
}

COVAudioFrame::COVAudioFrame() = default;

COVAudioFrame::COVAudioFrame(int sampleRate, int sampleFormat, int channels, void*)
    : m_rate(sampleRate), m_format(sampleFormat), m_channels(channels)
{
}

COVAudioFrame::COVAudioFrame(const COVAudioFrame& other)
    : COVSemaObject()
{
    CopyFrame(&other);
}

COVAudioFrame& COVAudioFrame::operator=(const COVAudioFrame& other)
{
    if (this != &other)
        CopyFrame(&other);
    return *this;
}

COVAudioFrame::~COVAudioFrame() = default;

bool COVAudioFrame::CopyFrame(const COVAudioFrame* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    m_data = other->m_data;
    m_size = other->m_size;
    m_rate = other->m_rate;
    m_format = other->m_format;
    m_channels = other->m_channels;
    m_timestamp = other->m_timestamp;
    return true;
}

void COVAudioFrame::SetDecodeDataSize(int bytes)
{
    bytes = std::max(bytes, 0);
    // The buffer only grows: going from 3840 bytes to 1000 keeps all 3840 allocated and just
    // lowers m_size. A negative size counts as 0.
    if (static_cast<size_t>(bytes) > m_data.size())
        m_data.resize(static_cast<size_t>(bytes), 0);
    m_size = bytes;
}

void COVAudioFrame::SetDecodeFormat(int sampleRate, int sampleFormat, int channels)
{
    m_rate = sampleRate;
    m_format = sampleFormat;
    m_channels = channels;
}

int COVAudioFrame::GetSampleCount() const
{
    // Stereo S16 gives 2 * 16 / 8 = 4 bytes, so 3840 bytes hold 960 samples per channel. An
    // unknown format has 0 bits and yields 0 instead of a division by zero.
    const int bytesPerFrame = m_channels * GetBitsPerSampleFormat() / 8;
    return bytesPerFrame > 0 ? m_size / bytesPerFrame : 0;
}

bool COVAudioFrame::NeedResample(int sampleRate, int sampleFormat, int channels) const
{
    return sampleRate != m_rate || sampleFormat != m_format || channels != m_channels;
}

bool COVAudioFrame::Resample(OVResampleContext* context)
{
    // The context must have been set up for the format the frame has now; otherwise the frame
    // stays untouched.
    if (!context || !ovResampleMatches(context, m_rate, m_format, m_channels))
        return false;
    // Converted into a separate buffer because the input is still being read from m_data, and a
    // failed conversion must leave the frame as it was.
    std::vector<unsigned char> out;
    int outRate = 0, outFormat = 0, outChannels = 0;
    if (!ovResampleConvert(context, GetDataPointer(), m_size, out, &outRate, &outFormat, &outChannels))
        return false;
    m_size = static_cast<int>(out.size());
    if (out.size() > m_data.size())
        m_data.resize(out.size());
    std::copy(out.begin(), out.end(), m_data.begin());
    SetDecodeFormat(outRate, outFormat, outChannels);
    return true;
}
