#pragma once
// One slideshow: a name, a thumbnail, a picture track and a music track,
// bound to the resource library. The same object is the media source that
// renders the slideshow through a renderer of its own, at the frame size set
// on it (720 x 480 unless set), 25 frames/s, 44.1 kHz stereo 16-bit; each
// other consumer (an export) renders through a renderer of its own.
//
// Threads: edits come from the main thread, pulls from the player's or a
// converter's thread. Every pull and every edit through this class takes the
// slideshow's lock; code that changes a slide in place (times, edit
// settings, music settings) holds editLock() while it does.
#include "CLVColorSlide.h"
#include "CLVMusicSlide.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "LVSlideshowRenderer.h"

#include "COVAudioMixer.h"
#include "OVCodecs/COVOwnSource.h"
#include "OVCodecs/IOVFrameAhead.h"
#include "OVCoreLib/COVList.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CLVSlideshow : public COVOwnSource, public IOVFrameAhead {
public:
    CLVSlideshow();
    // A second view of the same tracks: edits through either reach both, and
    // the tracks live as long as either view does.
    CLVSlideshow(const CLVSlideshow& other);
    CLVSlideshow& operator=(const CLVSlideshow&) = delete;
    ~CLVSlideshow() override;

    std::unique_lock<std::recursive_mutex> editLock() { return std::unique_lock<std::recursive_mutex>(*m_lock); }

    // Name: at most 254 bytes, cut on a character boundary; null empties it.
    bool setName(const char* name);
    const char* getName() const { return m_name.c_str(); }
    void setRcLibrar(CLVRcLibrary* library);
    CLVRcLibrary* getRcLibrary() const { return m_library; }

    int getSlideCountByTrackType(int track) const;
    CLVSlide* getSlideByIndex(int index, int track) const;
    int getSlideIndex(const CLVSlide* slide, int track) const;
    bool addSlide(CLVSlide* slide, int track);
    bool InsertSlide(CLVSlide* slide, long index, int track);
    bool removeSlideByIndex(long index, int track);
    bool moveSlideToIndex(int from, int to, int track);
    bool moveSlidesToIndex(const int* indices, int count, int to, int track);
    bool exchangeSlideIndex(long i, long j, int track);

    void resetVideoStartTime();
    void resetAudioTrack();
    void loadAudioTrack();
    LVTime getTrackKeepTime(int track) const;
    LVTime getKeepTime();
    int getAudioTrackCount() const;
    bool isBothAudioSlideTimeCross(const CLVMusicSlide* a, const CLVMusicSlide* b) const;
    int getTransitionInsetIndexByTime(LVTime t) const;
    int getVideoSlideInsetIndexByTime(LVTime t) const;

    const char* getSlideSourceNameByIndex(int index, int track) const;
    QImage getVideoSlideThumbnail(int index) const;
    int64_t getAudioItemSourceTime(int index) const;
    bool isUseResource(const CLVResource* resource) const;
    bool updateSlide();

    // Music clips placed before their song was measured (CLVMusicSlide):
    // those whose song's sound is known now come within it and the clips
    // joined to them end to end move with them (LVBringClipsWithinSound).
    // How many clips changed. Main thread (it reads the songs' decoders).
    int followMeasuredMusic();
    // Whether a clip still waits for its song's measure.
    bool musicAwaitsMeasure() const;

    void setThumbnailIsFixity(bool fixed) { m_thumbnailFixed = fixed; }
    bool getThumbnailIsFixity() const { return m_thumbnailFixed; }
    void setThumbnailID(const char* id);
    void setThumbnailForColorSlide(CLVColorSlide* slide);
    void setEmptythumbnail();
    const char* getThumbnailID();
    QImage getThumbnail();
    CLVColorSlide* getThumbnailColorSlide() const { return m_thumbnailColorSlide; }
    QImage getEmptyThumbnail() const;

    static void setIsConverted(bool on);
    static bool isConverted();
    static void setIsDVDCreate(bool on);
    static bool isDVDCreate();

    // A slideshow of its own with copies of these slides, bound to the same
    // library, its music loaded: what this show is now, untouched by later
    // edits of it. Any thread.
    std::unique_ptr<CLVSlideshow> frozenCopy() const;

    // Project document.
    bool saveToSlideShow(xmlNode* element);
    // stop (optional), looked at on every slide: false once raised.
    bool loadFromSlideShow(xmlNode* element, const std::atomic<bool>* stop = nullptr);

    // Media source: the slideshow rendered by its own renderer (the
    // preview's). Another consumer makes a renderer of its own.
    int GetAudioStreamCount() override { return m_channels; }
    bool VideoStreamValidate() override { return m_renderer->VideoStreamValidate(); }
    bool AudioStreamValidate() override { return m_renderer->AudioStreamValidate(); }
    int GetVideoCodecWidth() override { return m_renderer->GetVideoCodecWidth(); }
    int GetVideoCodecHeight() override { return m_renderer->GetVideoCodecHeight(); }
    double GetVideoFrameRate() override { return m_frameRate; }
    int64_t GetVideoFrameDuration() override { return static_cast<int64_t>(10000000 / m_frameRate); }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return static_cast<int>(m_frameRate); }
    int GetVideoBitrate() override { return 5000; }
    int64_t GetVideoLength() override { return m_renderer->GetVideoLength(); }
    int GetAudioSampleRate() override { return m_sampleRate; }
    int GetAudioSampleChannel() override { return m_channels; }
    int GetAudioSampleFormat() override { return m_sampleFormat; }
    int GetAudioBitrate() override { return m_sampleFormat == OV_SAMPLE_FMT_S16 ? m_sampleRate * m_channels * 2 : 0; }
    int64_t GetAudioLength() override { return m_renderer->GetAudioLength(); }
    int64_t GetFileLength() override { return m_renderer->GetFileLength(); }
    IOVDecoderInterface* Clone() override { return new CLVSlideshow; }
    COVVideoFrame* GetNextVideoFrame() override { return m_renderer->GetNextVideoFrame(); }
    COVAudioFrame* GetNextAudioFrame() override { return m_renderer->GetNextAudioFrame(); }
    bool SeekMediaFile(int64_t t) override { return m_renderer->SeekMediaFile(t); }
    bool StartDecoder() override;
    // Waits, without the slideshow's lock, for the pictures the next frame
    // or the one after needs.
    void WaitForNextVideoFrame() override { m_renderer->WaitForNextVideoFrame(); }

    virtual void setNeedSupplementVideoFrameTime(int64_t t) { m_supplementTime = t; }

    // The frame size of the slideshow's own renderer (the preview's); see
    // LVSlideshowRenderer for what each means.
    void setFrameSize(QSize size, double displayAspect = 0.0) { m_renderer->setFrameSize(size, displayAspect); }
    double getPixelAspect() const { return m_renderer->getPixelAspect(); }
    void setStandardFrameSize() { m_renderer->setStandardFrameSize(); }
    void setViewFrameSize(QSize size) { m_renderer->setViewFrameSize(size); }
    void resetFrameSize() { m_renderer->resetFrameSize(); }
    QSize getFrameSize() const { return m_renderer->getFrameSize(); }
    // Pictures of the coming slides are decoded and edited ahead on a shared
    // pool of workers; a pull that needs one still being made waits for it
    // outside the slideshow's lock. These are dropped on every edit of the
    // tracks, and when the show has played to its end.
    void dropPicturesAhead() { m_renderer->dropPicturesAhead(); }
    int picturesAheadCount() const { return m_renderer->picturesAheadCount(); }
    // Quitting: queued decodes of every slideshow end at once with no
    // picture, running ones are waited for.
    static void stopAheadWorkers();
    // Test hook: runs on the worker before each picture file is decoded.
    static void setAheadDecodeHook(std::function<void(const std::string& path)> hook);

private:
    // Renderers read the tracks, the library and the music under the lock.
    friend class LVSlideshowRenderer;

    bool isTransitionResource(const char* id) const;
    COVList* track(int type) const;
    void resetVideoStartTimeLocked();
    void resetAudioTrackLocked();
    // Asks for the measure of every waiting clip's song and has its landing told.
    void askForMeasuresLocked();
    // The song's measured sound as the clip plays it (ticks); 0 while not
    // known. *unusable: nothing more will come (a file that cannot be used).
    int64_t measuredSoundLocked(const CLVMusicSlide* slide, bool* unusable) const;
    // A copy of the music as loaded, at its own length, for a renderer that
    // plays its own sound.
    COVAudioMixer* copyOfMusic() const;

    std::shared_ptr<std::recursive_mutex> m_lock;
    // Every renderer of these tracks, told of edits under the lock.
    std::shared_ptr<std::vector<LVSlideshowRenderer*>> m_renderers;
    // Shared with the views made by the copy constructor; deleted, slides
    // and all, with the last of them.
    std::shared_ptr<COVList> m_videoTrack;
    std::shared_ptr<COVList> m_audioTrack;
    std::string m_name;
    std::string m_thumbnailID;
    CLVRcLibrary* m_library = nullptr;
    int m_sampleFormat = OV_SAMPLE_FMT_S16;
    int m_sampleRate = 44100;
    COVAudioMixer m_mixer;
    // The music's own extent in ticks, before a load stretches the mixer to the show.
    int64_t m_musicLength = 0;
    // The song each item of m_mixer plays, by the item's place, and whether
    // its clip's length still waits for the song's measure (it may run past
    // the sound); and the songs that could not be given a source at all
    // (they stay silent).
    struct MixerSong {
        std::string name;
        bool awaitsMeasure = false;
    };
    std::vector<MixerSong> m_mixerSongs;
    std::vector<std::string> m_silentSongs;
    bool m_thumbnailFixed = false;
    double m_frameRate = 25.0;
    CLVColorSlide* m_thumbnailColorSlide = nullptr;
    int m_channels = 2;
    int64_t m_supplementTime = -1;
    // The preview's renderer; plays m_mixer.
    std::unique_ptr<LVSlideshowRenderer> m_renderer;
};
