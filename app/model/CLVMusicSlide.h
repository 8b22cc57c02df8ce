#pragma once
// A music clip on the music track, with its cut and fade settings and the
// timeline lane it is shown in.
//
// A clip placed before its song's sound was measured holds a provisional
// length (the container's, or a stand-in) and knows it waits for the
// measure; the slideshow brings it within the sound when the measure lands
// (CLVSlideshow::followMeasuredMusic). The document keeps that fact, so a
// project saved meanwhile is brought in line when it is opened again.
#include "CLVSlide.h"

#include "COVAudioEditContext.h"

class CLVMusicSlide : public CLVSlide {
public:
    CLVMusicSlide();
    ~CLVMusicSlide() override;

    CLVSlide* clone() const override { return new CLVMusicSlide(*this); }

    bool saveToSlideShow(xmlNode* element) const override;
    // Fails without an audio_editContext child.
    bool loadFromSlideShow(xmlNode* element) override;

    COVAudioEditContext* getMusicContext() { return &m_context; }
    const COVAudioEditContext* getMusicContext() const { return &m_context; }
    void setTrackIndex(int index) { m_trackIndex = index; }
    int getTrackIndex() const { return m_trackIndex; }

    // Whether the clip's length waits for its song's measure; placedEnd is
    // the cut end (ticks) it was placed with: while the cut end is still
    // that, the clip runs to the song's end, wherever the measure puts it.
    bool lengthAwaitsMeasure() const { return m_awaitsMeasure; }
    int64_t placedCutEnd() const { return m_placedCutEnd; }
    void setLengthAwaitsMeasure(int64_t placedEnd)
    {
        m_awaitsMeasure = true;
        m_placedCutEnd = placedEnd;
    }
    void setLengthMeasured() { m_awaitsMeasure = false; }

private:
    COVAudioEditContext m_context;
    int m_trackIndex = 0;
    bool m_awaitsMeasure = false;
    int64_t m_placedCutEnd = -1;
};
