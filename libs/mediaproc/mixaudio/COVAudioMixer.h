#pragma once
// Mixes timed music items into one audio-only media source of 44 100 Hz,
// 2 channels, 16-bit, in frames of 1152 sample frames stamped with the time
// after the frame (the first carries 261 224 ticks). After the mix passes its
// length every pull gives null until StartDecoder or SeekMediaFile.
// One consumer thread; items must not change while a consumer pulls.
#include "BlendavoExport.h"
#include "COVAudioEditContext.h"
#include "COVAudioMixerItem.h"
#include "OVCoreLib/COVList.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <vector>

class BLENDAVO_EXPORT COVAudioMixer : public IOVDecoderInterface {
public:
    COVAudioMixer();
    COVAudioMixer(const COVAudioMixer&) = delete;
    COVAudioMixer& operator=(const COVAudioMixer&) = delete;
    ~COVAudioMixer() override;

    // Plays a clone of source (the caller keeps its source) through an edit
    // source with the given settings. The flag is not used.
    bool addAudioItemForEdit(IOVDecoderInterface* source, bool flag, const COVAudioEditContext& settings,
                             int64_t startTime, int64_t keepTime);
    // Plays source itself, or its clone (then owned) when clone is set.
    bool addAudioItem(IOVDecoderInterface* source, bool clone, int64_t startTime, int64_t keepTime);
    void clearAudioItem();
    void setLength(int64_t length) { m_length = length; }
    int getItemCount() const { return m_items.GetCount(); }
    COVAudioMixerItem* getItem(int index) const;

    int getSampleRate() const { return m_sampleRate; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    int getChannel() const { return m_channels; }
    void setChannel(int channels) { m_channels = channels; }

    int GetVideoStreamCount() override { return 0; }
    const char* GetVideoStreamName(int) override { return nullptr; }
    int GetAudioStreamCount() override { return m_channels; }
    const char* GetAudioStreamName(int) override { return nullptr; }
    int GetSubtitleStreamCount() override { return 0; }
    const char* GetSubtitleStreamName(int) override { return nullptr; }
    int GetUnknownStreamCount() override { return 0; }
    int GetVideoStreamFileIndex() override { return -1; }
    int GetAudioStreamFileIndex() override { return 0; }
    int GetSubtitleStreamFileIndex() override { return -1; }
    int GetVideoStreamIndex() override { return -1; }
    int GetAudioStreamIndex() override { return 0; }
    int GetSubtitleStreamIndex() override { return -1; }
    bool SetVideoStreamIndex(int) override { return false; }
    bool SetAudioStreamIndex(int) override { return true; }
    bool SetSubtitleStreamIndex(int) override { return false; }
    bool VideoStreamValidate() override { return false; }
    bool AudioStreamValidate() override { return true; }
    bool SubtitleStreamValidate() override { return false; }
    double GetVideoTimebase() override { return 0.0; }
    double GetAudioTimebase() override { return OV_SYSTEM_TIMEBASE; }
    double GetSubtitleTimebase() override { return 0.0; }
    int64_t GetVideoTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetAudioTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetSubtitleTimeStamp(int64_t) override { return 0; }
    const char* GetVideoCodecName() override { return nullptr; }
    int GetVideoCodecWidth() override { return 0; }
    int GetVideoCodecHeight() override { return 0; }
    int GetVideoDisplayWidth() override { return 0; }
    int GetVideoDisplayHeight() override { return 0; }
    bool IsinterlaceEncoded() override { return false; }
    double GetVideoFrameRate() override { return 0.0; }
    int64_t GetVideoFrameDuration() override { return 0; }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return 0; }
    int GetVideoBitrate() override { return 0; }
    int64_t GetVideoLength() override { return 0; }
    const char* GetAudioCodecName() override { return nullptr; }
    int GetAudioSampleRate() override { return m_sampleRate; }
    int GetAudioSampleChannel() override { return m_channels; }
    int GetAudioSampleFormat() override { return m_sampleFormat; }
    int GetAudioBitrate() override;
    int GetAudioBytesPerSec() override { return 0; }
    int64_t GetAudioLength() override { return m_length; }
    const char* GetSubtitleCodecName() override { return "default"; }
    const char* GetFilePath() override { return "default"; }
    const char* GetFileName() override { return "default"; }
    int64_t GetFileLength() override { return m_length; }
    int64_t GetFileSize() override { return 0; }
    bool IsvalidateMediaFile() override { return true; }
    bool IsDVD() override { return false; }
    // A mixer playing the same mix with its own items, sources and frame.
    IOVDecoderInterface* Clone() override;
    const char* getDecoderDescri() override { return "default"; }
    COVVideoFrame* getThumbnailFrame() override { return nullptr; }
    COVVideoFrame* GetNextVideoFrame() override { return nullptr; }
    COVAudioFrame* GetNextAudioFrame() override;
    COVSubtitleFrame* GetNextSubtitleFrame() override { return nullptr; }
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override;

private:
    void resetOutputFrame();

    int m_sampleRate = OV_SYSTEM_SAMPLE_RATE;
    int m_channels = OV_SYSTEM_CHANNELS;
    int m_sampleFormat = OV_SAMPLE_FMT_S16;
    COVList m_items;
    int64_t m_length = 0;
    COVAudioFrame* m_frame = nullptr;
    // Running extremes of each output sample over the active items; any
    // number of items may overlap.
    // Starting both at 0 makes their sum the mixing rule, which fits 16 bits.
    std::vector<int16_t> m_max, m_min;
    std::vector<COVAudioMixerItem*> m_active;
    int64_t m_mixTime = 0;
};

namespace blendavo {
// Bytes of `ticks` of PCM, computed in single precision, truncated, and
// rounded up to a whole sample frame (4608 for 261 224 ticks of the system audio).
BLENDAVO_EXPORT int audioBytesForTicks(int sampleRate, int sampleFormat, int channels, int64_t ticks);
// The mixing rule for one output sample: values of one sign give the one of
// the largest magnitude, mixed signs the sum of the two extremes, so the
// result always fits 16 bits. 0 for no values.
BLENDAVO_EXPORT int16_t mixSmapleData(const int16_t* values, int count);
} // namespace blendavo
