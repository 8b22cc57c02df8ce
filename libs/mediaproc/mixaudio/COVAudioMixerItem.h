#pragma once
// One timed source inside COVAudioMixer: where it starts in the mix, how long
// it plays, and a read position in the source's current frame. Frames of
// another rate, format or channel count are converted whole, in place.
#include "BlendavoExport.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <cstdint>
#include <memory>

struct OVResampleContext;

class BLENDAVO_EXPORT COVAudioMixerItem : public COVObject {
public:
    // With clone set the item plays (and owns) source->Clone(); otherwise it
    // plays the source itself, which stays the caller's. Null: nothing to play.
    COVAudioMixerItem(IOVDecoderInterface* source, bool clone, int sampleRate, int channels, int sampleFormat,
                      int64_t startTime, int64_t keepTime);
    COVAudioMixerItem(const COVAudioMixerItem&) = delete;
    COVAudioMixerItem& operator=(const COVAudioMixerItem&) = delete;
    ~COVAudioMixerItem() override;

    void setDecode(IOVDecoderInterface* source, bool clone);
    // Takes ownership of a source made for this item (no clone).
    void adoptDecode(IOVDecoderInterface* source);
    IOVDecoderInterface* getDecode() const { return m_source; }
    bool ownsDecode() const { return m_ownsSource; }

    void setStartTime(int64_t t) { m_startTime = t; }
    void setKeepTime(int64_t t) { m_keepTime = t; }
    int64_t getStartTime() const { return m_startTime; }
    int64_t getKeepTime() const { return m_keepTime; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    void setChannel(int channels) { m_channels = channels; }
    void setSampleFormat(int format) { m_sampleFormat = format; }
    int getSampleRate() const { return m_sampleRate; }
    int getChannel() const { return m_channels; }
    int getSampleFormat() const { return m_sampleFormat; }

    // StartDecoder on the source, then a seek to 0.
    void startDecode();
    // Positions the source for mix time t: t - start inside the item, else 0.
    void seeKTime(int64_t t);
    // Hands the current frame back and takes the next. Sources start again
    // after their end, so a null before any frame since the last start or
    // seek is tried once more; a null after the item has played frames is
    // the end of its song, and the item stays silent until the next start or
    // seek rather than play the song again. False: nothing to read.
    bool setFrame();
    bool getNextFrame() { return setFrame(); }
    // Address of the next sample (one channel value), or null when the item
    // has nothing to read. Valid until the next call.
    const unsigned char* getNextBytes();
    // Up to `count` next samples in one run from the current frame, moving to
    // the next frame when needed; *run points at them until the next call.
    // 0 when the item has nothing to read.
    int takeRun(int count, const unsigned char** run);

private:
    bool convert(COVAudioFrame* frame);
    void resetConverter();
    // Flushes the converter at the source's end: true when it gave samples,
    // which are then read before the source is asked again.
    bool takeConverterTail();
    void dropFrame();

    int m_sampleRate;
    int m_channels;
    int m_sampleFormat;
    IOVDecoderInterface* m_source = nullptr;
    bool m_ownsSource = false;
    int64_t m_startTime;
    int64_t m_keepTime;
    COVAudioFrame* m_frame = nullptr;
    const unsigned char* m_readPos = nullptr;
    int m_samplesLeft = 0;
    OVResampleContext* m_converter = nullptr;
    int m_convRate = 0, m_convFormat = -1, m_convChannels = 0;
    bool m_convFed = false; // took samples since it was made
    std::unique_ptr<COVAudioFrame> m_tail; // the converter's flushed samples
    bool m_warned = false;
    bool m_played = false; // took a frame since the last start or seek
    bool m_ended = false;  // its source ended since then
};
