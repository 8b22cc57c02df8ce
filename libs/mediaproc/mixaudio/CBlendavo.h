#pragma once
// The track mixer: a list of timed decoders whose samples are added (with
// saturation) into one 16-bit frame after another. Not a media source;
// driven from one thread by its caller.
#include "BlendavoExport.h"
#include "CBlendavoItem.h"
#include "COVAudioTrackContext.h"
#include "OVCoreLib/COVList.h"
#include "OVCodecs/IOVDecoderInterface.h"

class BLENDAVO_EXPORT CBlendavo : public COVObject {
public:
    CBlendavo();
    CBlendavo(const CBlendavo&) = delete;
    CBlendavo& operator=(const CBlendavo&) = delete;
    ~CBlendavo() override;

    // Starts the decoder (borrowed) and adds an item; answers the new length.
    // A null decoder changes nothing.
    int64_t addTrackItem(IOVDecoderInterface* decoder, const COVAudioTrackContext& context);
    // End of the latest item (0 without items); sorts the items by end time.
    int64_t getCurLength();
    int64_t getLength() const { return m_length; }
    void clearItem();
    int getItemCount() const { return m_items.GetCount(); }
    CBlendavoItem* getItem(int index) const;

    // Positions every item for mix time t and moves the mix there.
    void seekTime(int64_t t);
    // Moves only the mix time.
    void seek(int64_t t) { m_mixTime = t; }
    // The next frame (owned by the mixer), stamped with the time after it;
    // null past the length (the mix time then returns to 0) or without items.
    COVAudioFrame* getNextAudioFrame();

    // Sample frames by which a window [T, T + L) and an item [S, S + K]
    // overlap, at the mixer's rate. outFlag becomes 1 when the window starts
    // inside the item.
    int getCorssSampleCountWithCurTimeStamp(int64_t windowStart, int64_t windowLength, int64_t itemStart,
                                            int64_t itemKeep, int* outFlag) const;
    // a + b, held within the 16-bit range.
    static int16_t adjust16FormatAdd(int16_t a, int16_t b);

    void setSampleRate(int rate) { m_sampleRate = rate; }
    void setSampleFmt(int format) { m_sampleFormat = format; }
    void setChannels(int channels) { m_channels = channels; }
    int setSampleRate() const { return m_sampleRate; }
    int setSampleFmt() const { return m_sampleFormat; }
    int setChannels() const { return m_channels; }
    int getSampleRate() const { return m_sampleRate; }
    int getSampleFmt() const { return m_sampleFormat; }
    int getChannels() const { return m_channels; }
    bool adjustFrame() { return true; }

private:
    int64_t ticksToSamples(int64_t ticks) const;

    COVList m_items;
    int m_sampleRate = OV_SYSTEM_SAMPLE_RATE;
    int m_sampleFormat = OV_SAMPLE_FMT_S16;
    int m_channels = OV_SYSTEM_CHANNELS;
    COVAudioFrame m_frame;
    int64_t m_mixTime = 0;
    int64_t m_length = 0;
};
