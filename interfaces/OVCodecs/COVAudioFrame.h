#pragma once
// One block of interleaved PCM samples with a time stamp in ticks.
#include "COVSemaObject.h"

#include <vector>

struct OVResampleContext;

// 16 for format 1, 8 for format 0, 0 for anything else.
extern "C" OVCODECS_EXPORT int OVGetBitsPerSampleFormat(int sampleFormat);

class OVCODECS_EXPORT COVAudioFrame : public COVSemaObject {
public:
    COVAudioFrame();
    // data: unused (kept for the interface); the frame starts with no samples.
    COVAudioFrame(int sampleRate, int sampleFormat, int channels, void* data = nullptr);
    COVAudioFrame(const COVAudioFrame& other);
    COVAudioFrame& operator=(const COVAudioFrame& other);
    ~COVAudioFrame() override;

    virtual bool CopyFrame(const COVAudioFrame* other);

    // Sets the number of valid bytes; the buffer grows to fit (new bytes are zero).
    void SetDecodeDataSize(int bytes);
    void SetDecodeFormat(int sampleRate, int sampleFormat, int channels);
    unsigned char* GetDataPointer() { return m_data.empty() ? nullptr : m_data.data(); }
    const unsigned char* GetDataPointer() const { return m_data.empty() ? nullptr : m_data.data(); }
    int GetDataSize() const { return m_size; }
    int GetDataBufSize() const { return static_cast<int>(m_data.size()); }

    int GetSampleRate() const { return m_rate; }
    int GetChannel() const { return m_channels; }
    int GetSampleFormat() const { return m_format; }
    int GetBitsPerSampleFormat() const { return OVGetBitsPerSampleFormat(m_format); }
    // Sample frames held (bytes / (channels x bytes per sample)).
    int GetSampleCount() const;

    void SetTimestamp(OVTicks t) { m_timestamp = t; }
    OVTicks GetTimestamp() const { return m_timestamp; }

    bool NeedResample(int sampleRate, int sampleFormat, int channels) const;
    // Converts in place with a context from OVGetResampleContext whose source
    // matches this frame; afterwards pointer, size and format describe the
    // result. False (frame unchanged) when the context does not fit.
    bool Resample(OVResampleContext* context);

private:
    std::vector<unsigned char> m_data;
    int m_size = 0;
    int m_rate = 0;
    int m_format = OV_SAMPLE_FMT_S16;
    int m_channels = 0;
    OVTicks m_timestamp = 0;
};
