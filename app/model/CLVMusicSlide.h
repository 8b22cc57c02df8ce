#pragma once
// A music clip on the music track, with its cut and fade settings and the
// timeline lane it is shown in.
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

private:
    COVAudioEditContext m_context;
    int m_trackIndex = 0;
};
