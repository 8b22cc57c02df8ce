#pragma once
// One item of the track mixer CBlendavo: a borrowed decoder played through
// its track context's edit settings, converted to the mixer's format.
#include "BlendavoExport.h"
#include "COVAudioTrackContext.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <vector>

class CBlendavo;
struct OVResampleContext;

class BLENDAVO_EXPORT CBlendavoItem : public COVObject {
public:
    CBlendavoItem(IOVDecoderInterface* decoder, const COVAudioTrackContext& context, CBlendavo* mixer);
    CBlendavoItem(const CBlendavoItem&) = delete;
    CBlendavoItem& operator=(const CBlendavoItem&) = delete;
    ~CBlendavoItem() override;

    // By end time (start + keep): 1 when this ends later, 0 together, else -1.
    int comparators(const COVObject* other) const override;

    const COVAudioTrackContext& getTrackContext() const { return m_context; }
    IOVDecoderInterface* getDecoder() const { return m_decoder; }
    int64_t getEndTime() const { return m_context.getStartTime() + m_context.getKeepTime(); }

    // Positions the decoder at mix time t (the item's start when t is before it).
    void seekTime(int64_t t);
    // The next n sample frames (n x channels 16-bit samples) of the item;
    // what the decoder cannot deliver stays 0. The buffer belongs to the item.
    const int16_t* getNextSampleCount(int n);

private:
    const COVAudioEditContext* settings() const;
    bool nextFrame();
    void dropFrame();

    IOVDecoderInterface* m_decoder;
    COVAudioTrackContext m_context;
    CBlendavo* m_mixer;
    COVAudioFrame* m_frame = nullptr;
    const int16_t* m_readPos = nullptr;
    int m_samplesLeft = 0; // over all channels
    std::vector<int16_t> m_buffer;
    // Kept between frames so a rate change does not lose the resampler's tail.
    OVResampleContext* m_converter = nullptr;
    int m_convRate = 0, m_convFormat = -1, m_convChannels = 0;
    int m_dstRate = 0, m_dstChannels = 0;
    bool m_warned = false;
    bool m_ended = false; // the source ended since the last seek: it would start its song over
};
