#pragma once
// One timed source inside COVAudioMixer: where it starts in the mix, how long
// it plays, and a read position in the source's current frame. Frames of
// another rate, format or channel count are converted whole, in place.
#include "BlendavoExport.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct OVResampleContext;
namespace blendavo::detail {
class OpenJob;
}

// Where a mixer's items open their sources (a song's container and index,
// which for a long M4A takes a few hundred milliseconds). Off: at the first
// pull, on the pulling thread. Live and Waited: on the opener's worker
// (AudioOpenAhead.h), from when the mix is started or sought; an item due
// before its source is open sounds silence until it is and then goes on
// from where the mix is (Live: a player, which never waits on a file), or
// its pull waits for the open (Waited: an export, which must lose nothing).
enum class OVOpenAhead { Off, Live, Waited };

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
    // While the source is being opened it belongs to the opener: only its
    // address may be used.
    IOVDecoderInterface* getDecode() const { return m_source; }
    bool ownsDecode() const { return m_ownsSource; }
    // What a copy of this item clones: the source, or while the opener has
    // it, an unopened copy of it taken before.
    IOVDecoderInterface* sourceForCopies() const;

    void setOpenAhead(OVOpenAhead mode) { m_openMode = mode; }
    OVOpenAhead getOpenAhead() const { return m_openMode; }
    // Hands an owned source that was never pulled to the opener (not with
    // Off). Cheap: a copy of the source is made, nothing is read.
    void openAhead();
    // The opener has the source still.
    bool isOpening() const { return m_opening != nullptr; }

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
    // Hands the current frame back and takes the next. A null is the end of
    // the song, and the item stays silent until the next start or seek:
    // sources start again after their end, and the song never plays again
    // from a place it was not put at. Only an item put at the song's start
    // that has played nothing tries once more. False: nothing to read.
    bool setFrame();
    bool getNextFrame() { return setFrame(); }
    // Address of the next sample (one channel value), or null when the item
    // has nothing to read. Valid until the next call.
    const unsigned char* getNextBytes();
    // Up to `count` next samples in one run from the current frame, moving to
    // the next frame when needed; *run points at them until the next call.
    // 0 when the item has nothing to read. While a Live item's source is
    // being opened: silence, counted so that the song goes on from the
    // mix's place once it is open.
    int takeRun(int count, const unsigned char** run);
    // The mix still wanted `missing` samples (per channel) of this item when
    // it had nothing more to give.
    void ranOut(int64_t missing);
    // The song stopped, or its source gave silence in place of its sound,
    // more than OV_READ_SHORT_TICKS before the item's end: a read failed
    // part-way, or the file is shorter than when the clip was placed. Told
    // once in the log; read from any thread.
    bool isReadShort() const { return m_readShort.load(); }

private:
    bool convert(COVAudioFrame* frame);
    void resetConverter();
    // Flushes the converter at the source's end: true when it gave samples,
    // which are then read before the source is asked again.
    bool takeConverterTail();
    void dropFrame();
    void noteReadShort(double missingSeconds);
    // Takes the source back from the opener once it is open (Waited: waits
    // for it), positioned where the mix is now. False: not open yet.
    bool settleOpen();
    // Lets go of the source: deleted when owned (by the opener once it is
    // done with it).
    void releaseSource();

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
    bool m_fromStart = true; // put at its song's start by the last start or seek
    OVOpenAhead m_openMode = OVOpenAhead::Off;
    bool m_handed = false; // opened ahead, or pulled here: not handed (again)
    std::shared_ptr<blendavo::detail::OpenJob> m_opening;
    std::unique_ptr<IOVDecoderInterface> m_template; // unopened copy while opening
    // Asked while opening: a start, the source position, silence handed out since.
    bool m_startWanted = false;
    int64_t m_wantedAt = 0;
    int64_t m_silent = 0; // samples over all channels
    std::atomic<bool> m_readShort{false};
};
