#pragma once
// One slideshow: a name, a thumbnail, a picture track and a music track,
// bound to the resource library. The same object is the media source that
// renders the slideshow at the frame size its renderer sets (720 x 480 unless
// set), 25 frames/s, 44.1 kHz stereo 16-bit.
//
// Threads: edits come from the main thread, pulls from the player's or a
// converter's thread. Every pull and every edit through this class takes the
// slideshow's lock; code that changes a slide in place (times, edit
// settings, music settings) holds editLock() while it does.
#include "CLVColorSlide.h"
#include "CLVMusicSlide.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "LVSlidePicturesAhead.h"

#include "COVAudioMixer.h"
#include "OVCodecs/COVOwnSource.h"
#include "OVCodecs/IOVFrameAhead.h"
#include "OVCoreLib/COVList.h"

#include <QImage>

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>

class CLVSlideshow : public COVOwnSource, public IOVFrameAhead {
public:
    CLVSlideshow();
    // A second view of the same tracks (not owned).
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

    // Project document.
    bool saveToSlideShow(xmlNode* element);
    bool loadFromSlideShow(xmlNode* element);

    // Media source.
    int GetAudioStreamCount() override { return m_channels; }
    bool VideoStreamValidate() override;
    bool AudioStreamValidate() override;
    int GetVideoCodecWidth() override { return m_width; }
    int GetVideoCodecHeight() override { return m_height; }
    double GetVideoFrameRate() override { return m_frameRate; }
    int64_t GetVideoFrameDuration() override { return static_cast<int64_t>(10000000 / m_frameRate); }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return static_cast<int>(m_frameRate); }
    int GetVideoBitrate() override { return 5000; }
    int64_t GetVideoLength() override;
    int GetAudioSampleRate() override { return m_sampleRate; }
    int GetAudioSampleChannel() override { return m_channels; }
    int GetAudioSampleFormat() override { return m_sampleFormat; }
    int GetAudioBitrate() override { return m_sampleFormat == OV_SAMPLE_FMT_S16 ? m_sampleRate * m_channels * 2 : 0; }
    int64_t GetAudioLength() override;
    int64_t GetFileLength() override;
    IOVDecoderInterface* Clone() override { return new CLVSlideshow; }
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override;
    // Waits, without the slideshow's lock, for the pictures the next frame
    // or the one after needs.
    void WaitForNextVideoFrame() override;

    virtual void setNeedSupplementVideoFrameTime(int64_t t) { m_supplementTime = t; }

    // The size of the frames whoever renders this slideshow makes (the
    // converter's output size, the preview's view size): frames are rendered
    // at it and pictures decoded just large enough for it. Unless set, frames
    // are 720 x 480 and pictures decoded for 1920 x 1080. A change takes
    // effect at the next frame: the part being played is made again at the
    // new size, the pictures ahead are dropped. displayAspect: the shape the
    // frames are shown at when their pixels are not square (a DVD's 720 x 576
    // at 16/9.); pictures are fitted by it, so they keep their shape on the
    // screen. 0: square pixels.
    void setFrameSize(QSize size, double displayAspect = 0.0);
    // The width of one frame pixel over its height as the frames are shown.
    double getPixelAspect() const;
    // The export's frames for an output "as the source": 720 x 480 with
    // pictures decoded for 1920 x 1080, whatever view the preview has.
    void setStandardFrameSize();
    // The preview's view size: frames have it whenever no export has set a
    // size; an empty size forgets it. Set during an export, it waits for
    // resetFrameSize.
    void setViewFrameSize(QSize size);
    // The export is done: back to the view size, or to 720 x 480 frames with
    // pictures decoded for 1920 x 1080 when the preview never set one.
    void resetFrameSize();
    QSize getFrameSize() const;
    // Pictures of the coming slides are decoded and edited ahead on a shared
    // pool of workers; a pull that needs one still being made waits for it
    // outside the slideshow's lock. These are dropped on every edit of the
    // tracks, and when the show has played to its end.
    void dropPicturesAhead();
    int picturesAheadCount() const;
    // Quitting: queued decodes of every slideshow end at once with no
    // picture, running ones are waited for.
    static void stopAheadWorkers();
    // Test hook: runs on the worker before each picture file is decoded.
    static void setAheadDecodeHook(std::function<void(const std::string& path)> hook);

private:
    bool isTransitionResource(const char* id) const;
    COVList* track(int type) const;
    void resetVideoStartTimeLocked();
    void resetAudioTrackLocked();
    void dropInner();
    void giveBackLent();
    void seekLocked(int64_t t);
    // Puts the next source made at show time t (no sound, no stamps).
    void placeAt(int64_t t);
    QImage editedPicture(int index);
    // The sizes the pictures ahead are made for, from the frame size now.
    LVPictureSizes pictureSizes() const;
    // Makes sure the picture of slide `index` is made or being made; the
    // future of it, invalid for slides without a file picture.
    std::shared_future<QImage> requestAhead(int index);
    void scheduleAhead(int from);
    // The future of a picture the next source needs and that is not ready.
    std::shared_future<QImage> notReady(int index);
    std::shared_future<QImage> pictureNeededSoon();
    IOVDecoderInterface* makeSlideSource(int index, CLVPictrueSlide* slide);
    IOVDecoderInterface* makeTransitionSource(int index, CLVPictrueSlide* slide);
    COVVideoFrame* nextFrameUnfiltered();
    COVVideoFrame* freshBlack(COVVideoFrame& frame);
    int64_t frameDuration() const;

    std::shared_ptr<std::recursive_mutex> m_lock;
    COVList* m_videoTrack;
    COVList* m_audioTrack;
    bool m_ownsTracks;
    std::string m_name;
    std::string m_thumbnailID;
    CLVRcLibrary* m_library = nullptr;
    void applyFrameSizeLocked(QSize decode, QSize render, double pixelAspect = 1.0);
    int m_height = 480;
    int m_width = 720;
    int m_sampleFormat = OV_SAMPLE_FMT_S16;
    int m_sampleRate = 44100;
    COVAudioMixer m_mixer;
    // The music's own extent in ticks, before a load stretches the mixer to the show.
    int64_t m_musicLength = 0;

    IOVDecoderInterface* m_inner = nullptr;
    // The inner source's frame last handed on, and its own stamp.
    COVVideoFrame* m_lent = nullptr;
    int64_t m_lentStamp = 0;
    // An inner source dropped while its frame was lent, deleted at the next pull.
    IOVDecoderInterface* m_retired = nullptr;
    int m_index = 0;
    CLVPictrueSlide* m_current = nullptr;
    bool m_inTransition = false;
    COVVideoFrame m_output;
    bool m_thumbnailFixed = false;
    double m_frameRate = 25.0;
    bool m_blackTail = true;
    int64_t m_totalLength = 0;
    int64_t m_currentTime = 0;
    CLVColorSlide* m_thumbnailColorSlide = nullptr;
    int m_channels = 2;
    int64_t m_supplementTime = -1;
    COVVideoFrame m_black;
    bool m_blackPrepared = false;

    // Stamps of what this run has handed out, so no stamp repeats.
    bool m_haveLastStamp = false;
    int64_t m_lastStamp = 0;
    // Edited pictures of the current and the coming slides, fitted to the
    // output frame.
    LVSlidePicturesAhead m_pictures;
    QSize m_frameSize{1920, 1080};
    double m_pixelAspect = 1.0;
    QSize m_viewSize;
    // An export's size holds until resetFrameSize.
    bool m_exportSized = false;
    // Set when the next source to make is the transition out of m_index.
    bool m_nextIsTransition = false;
    // Where a seek puts the next source made, or -1.
    int64_t m_seekOffset = -1;
    // A picture the pull must wait for (outside the lock) before going on.
    std::shared_future<QImage> m_waitFor;
};
