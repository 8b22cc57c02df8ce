#pragma once
// One consumer's rendering of a slideshow: the frames of its picture track
// composed a frame at a time (slides, transitions, edited pictures, the black
// tail) and its sound, at a frame size of its own, with its own pictures
// ahead and its own place in the show. The slideshow renders for the preview
// through the renderer it owns; an export makes one of its own, so neither
// changes the other's frame size or place.
//
// Threads: every call takes the slideshow's lock, which guards the document
// and all its renderers; a pull waits for a picture outside it. A renderer
// outliving its slideshow renders nothing.
#include "LVSlidePicturesAhead.h"

#include "OVCodecs/COVOwnSource.h"
#include "OVCodecs/IOVFrameAhead.h"
#include "OVCodecs/COVVideoFrame.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class COVAudioMixer;
class CLVPictrueSlide;
class CLVSlide;
class CLVSlideshow;

class LVSlideshowRenderer : public COVOwnSource, public IOVFrameAhead {
public:
    // Renders `show`. With `sound`, the show's own mixer, it plays that;
    // without, a copy of the show's music of its own.
    explicit LVSlideshowRenderer(CLVSlideshow& show, COVAudioMixer* sound = nullptr);
    // A renderer of `show` as it is now, for a consumer that must not see
    // later edits (an export): it renders a frozen copy of the show's slides
    // and music (CLVSlideshow::frozenCopy), kept alive by it and its clones.
    static std::unique_ptr<LVSlideshowRenderer> frozen(const CLVSlideshow& show);
    LVSlideshowRenderer(const LVSlideshowRenderer&) = delete;
    LVSlideshowRenderer& operator=(const LVSlideshowRenderer&) = delete;
    ~LVSlideshowRenderer() override;

    // Media source.
    bool VideoStreamValidate() override;
    bool AudioStreamValidate() override;
    int GetVideoCodecWidth() override;
    int GetVideoCodecHeight() override;
    double GetVideoFrameRate() override { return m_frameRate; }
    int64_t GetVideoFrameDuration() override { return frameDuration(); }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return static_cast<int>(m_frameRate); }
    int GetVideoBitrate() override { return 5000; }
    int64_t GetVideoLength() override;
    int GetAudioBitrate() override { return OV_SYSTEM_SAMPLE_RATE * OV_SYSTEM_CHANNELS * 2; }
    int64_t GetAudioLength() override;
    int64_t GetFileLength() override;
    // A renderer of the same slideshow at the same frame size, with its own
    // sound; null once the slideshow is gone.
    IOVDecoderInterface* Clone() override;
    COVVideoFrame* GetNextVideoFrame() override;
    // The frame stays valid until the next call, whatever edits come meanwhile.
    COVAudioFrame* GetNextAudioFrame() override;
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override;
    // Waits, without the slideshow's lock, for the pictures the next frame
    // or the one after needs.
    void WaitForNextVideoFrame() override;

    // The size of the frames this renderer makes (the converter's output
    // size, the preview's view size): frames are rendered at it and pictures
    // decoded just large enough for it. Unless set, frames are 720 x 480 and
    // pictures decoded for 1920 x 1080. A change takes effect at the next
    // frame: the part being played is made again at the new size, the
    // pictures ahead are dropped. displayAspect: the shape the frames are
    // shown at when their pixels are not square (a DVD's 720 x 576 at 16/9.);
    // pictures are fitted by it, so they keep their shape on the screen.
    // 0: square pixels. Pictures are then made as an export's, on its workers.
    void setFrameSize(QSize size, double displayAspect = 0.0);
    // The width of one frame pixel over its height as the frames are shown.
    double getPixelAspect() const;
    // An export's frames for an output "as the source": 720 x 480 with
    // pictures decoded for 1920 x 1080.
    void setStandardFrameSize();
    // A view's size: frames have it whenever no export size is set; an empty
    // size forgets it. Set while an export size holds, it waits for
    // resetFrameSize.
    void setViewFrameSize(QSize size);
    // Back to the view size, or to 720 x 480 frames with pictures decoded
    // for 1920 x 1080 when no view size was set.
    void resetFrameSize();
    // The size pictures are decoded for.
    QSize getFrameSize() const;

    void dropPicturesAhead();
    int picturesAheadCount() const;
    // The names of the pictures that could not be read for the slides made
    // so far (they showed black), each once, in the order met.
    std::vector<std::string> unreadablePictures() const;
    // The names of the songs of the sound this renderer plays that could not
    // be read (they played as silence), each once, in the track's order.
    std::vector<std::string> unreadableSongs() const;
    // The names of the songs of that sound that were opened but could not be
    // read to the end of their clips (a read failed part-way, or the file is
    // shorter than when the clip was placed): silent from there on. A clip
    // whose length still awaits its song's measure is named only when a
    // read failed, not when it ran past the song's end.
    std::vector<std::string> songsNotReadToEnd() const;

    // From the slideshow, under its lock: the picture track changed (the
    // coming pictures may differ); `slide` is about to leave it; the music
    // was loaded again.
    void picturesChanged();
    void slideGoing(const CLVSlide* slide);
    void musicChanged();
    // The slideshow is going: nothing is rendered from now on.
    void showGone();
    const CLVSlideshow* slideshow() const { return m_show; }

    // Test hook: runs on the consumer's thread after each sound frame is
    // handed out, before the consumer reads it; null removes it.
    static void setSoundHandedOutHook(std::function<void()> hook);

private:
    bool ready() const;
    void giveBackLent();
    void dropInner();
    void seekLocked(int64_t t);
    // Passes over the part the next source would play when all of it lies at
    // or before the last frame handed out (slides whose starts were held at
    // the bound of a time overlap): true when it did.
    bool passOverSpentPart();
    // Puts the next source made at show time t (no sound, no stamps).
    void placeAt(int64_t t);
    void applyFrameSizeLocked(QSize decode, QSize render, double pixelAspect = 1.0);
    // The sizes the pictures ahead are made for, from the frame size now.
    LVPictureSizes pictureSizes() const;
    const COVList& pictureTrack() const;
    std::shared_future<QImage> requestAhead(int index);
    void scheduleAhead(int from);
    // The future of a picture the next source needs and that is not ready.
    std::shared_future<QImage> notReady(int index);
    std::shared_future<QImage> pictureNeededSoon();
    QImage editedPicture(int index);
    IOVDecoderInterface* makeSlideSource(int index, CLVPictrueSlide* slide);
    IOVDecoderInterface* makeTransitionSource(int index, CLVPictrueSlide* slide);
    COVVideoFrame* nextFrameUnfiltered();
    COVVideoFrame* freshBlack(COVVideoFrame& frame);
    int64_t frameDuration() const;
    int64_t videoLengthLocked() const;
    int64_t fileLengthLocked() const;

    // The frozen copy this renderer renders, when it renders one.
    std::shared_ptr<CLVSlideshow> m_frozen;
    CLVSlideshow* m_show;
    // The slideshow's lock, kept while this renderer lives.
    std::shared_ptr<std::recursive_mutex> m_lock;
    COVAudioMixer* m_sound;
    std::unique_ptr<COVAudioMixer> m_ownSound;
    // Own sound replaced while its frame was lent, deleted at the next pull.
    std::unique_ptr<COVAudioMixer> m_retiredSound;
    // The stamp of the last sound frame handed out: a copy of music loaded
    // again goes on from there.
    int64_t m_soundTime = 0;

    double m_frameRate = 25.0;
    int m_width = 720;
    int m_height = 480;
    QSize m_frameSize{1920, 1080};
    double m_pixelAspect = 1.0;
    QSize m_viewSize;
    // An export's size holds until resetFrameSize.
    bool m_exportSized = false;
    // Edited pictures of the current and the coming slides, fitted to the
    // output frame.
    LVSlidePicturesAhead m_pictures;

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
    bool m_blackTail = true;
    int64_t m_totalLength = 0;
    int64_t m_currentTime = 0;
    COVVideoFrame m_black;
    bool m_blackPrepared = false;
    // Stamps of what this run has handed out, so no stamp repeats.
    bool m_haveLastStamp = false;
    int64_t m_lastStamp = 0;
    // Set when the next source to make is the transition out of m_index.
    bool m_nextIsTransition = false;
    // Where a seek puts the next source made, or -1.
    int64_t m_seekOffset = -1;
    // A picture the pull must wait for (outside the lock) before going on.
    std::shared_future<QImage> m_waitFor;
    std::vector<std::string> m_unreadable;
};
