#pragma once
// Mixes timed music items into one audio-only media source of 44 100 Hz,
// 2 channels, 16-bit, in frames of 1152 sample frames stamped with the time
// after the frame (the first carries 261 224 ticks). Items are placed to the
// sample (start and end rounded to the nearest one), so clips end to end
// join without gap or overlap. The mix holds exactly the samples of its
// length (its last frame may be shorter); after that every pull gives null
// until StartDecoder or SeekMediaFile.
// One consumer thread; items must not change while a consumer pulls.
#include "BlendavoExport.h"
#include "COVAudioEditContext.h"
#include "COVAudioMixerItem.h"
#include "OVCoreLib/COVList.h"
#include "OVCodecs/COVOwnSource.h"

#include <utility>
#include <vector>

class BLENDAVO_EXPORT COVAudioMixer : public COVOwnAudioSource {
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
    // How the items open their sources (COVAudioMixerItem.h), now and for
    // items added later; a clone opens its own the same way. Off unless set.
    void setOpenAhead(OVOpenAhead mode);
    OVOpenAhead getOpenAhead() const { return m_openMode; }
    // Hands every item's source that was not opened yet to the opener now.
    // Starting or seeking the mix does it as well, and once it was started
    // items are handed as they are added. Nothing with Off.
    void openAhead();
    void setLength(int64_t length) { m_length = length; }
    int getItemCount() const { return m_items.GetCount(); }
    COVAudioMixerItem* getItem(int index) const;

    int getSampleRate() const { return m_sampleRate; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    int getChannel() const { return m_channels; }
    void setChannel(int channels) { m_channels = channels; }

    int GetAudioStreamCount() override { return m_channels; }
    int GetAudioSampleRate() override { return m_sampleRate; }
    int GetAudioSampleChannel() override { return m_channels; }
    int GetAudioSampleFormat() override { return m_sampleFormat; }
    int GetAudioBitrate() override;
    int64_t GetAudioLength() override { return m_length; }
    int64_t GetFileLength() override { return m_length; }
    // A mixer playing the same mix with its own items, sources and frame.
    IOVDecoderInterface* Clone() override;
    COVAudioFrame* GetNextAudioFrame() override;
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override;

private:
    void resetOutputFrame();
    // The sample of the mix at time t (nearest).
    int64_t sampleAt(int64_t t) const;
    void anchorAt(int64_t t);

    int m_sampleRate = OV_SYSTEM_SAMPLE_RATE;
    int m_channels = OV_SYSTEM_CHANNELS;
    int m_sampleFormat = OV_SAMPLE_FMT_S16;
    COVList m_items;
    OVOpenAhead m_openMode = OVOpenAhead::Off;
    bool m_started = false; // a consumer started or sought it: items added later are opened at once
    int64_t m_length = 0;
    COVAudioFrame* m_frame = nullptr;
    // Running extremes of each output sample over the active items; any
    // number of items may overlap.
    // Starting both at 0 makes their sum the mixing rule, which fits 16 bits.
    std::vector<int16_t> m_max, m_min;
    std::vector<COVAudioMixerItem*> m_active;
    std::vector<std::pair<int, int>> m_spans; // of the active items in the frame being mixed
    int64_t m_mixTime = 0;
    // Where the mix was started or sought, and the samples made since.
    int64_t m_anchorTime = 0;
    int64_t m_anchorSample = 0;
    int64_t m_produced = 0;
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
