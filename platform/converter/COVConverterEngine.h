#pragma once
// The working part of COVVideoConverter. Threads of one conversion:
//  - the controller: starts the source, opens the output, pulls pictures
//    (taking each out of the source's frame), places them on the output
//    frame rate, and completes or discards the file;
//  - the picture converter: hands the picture showing at each output frame
//    on to the encoder. The controller turns each picture into a frame of
//    the encoder's size and format as it takes it, once, in bands over a few
//    threads (COVVideoEncoder), and hands the source's frame straight back;
//  - the video encoder: encodes the converted frames (the encoder threads
//    further inside);
//  - the audio thread: pulls, resamples and encodes the sound (or silence
//    for a DVD without sound);
//  - the reporter (COVConverterReporter): delivers the reports.
// Pulls from the source are serialised by one lock. Video and audio keep
// within a second of each other and at most a few pictures wait for the
// encoder, so memory stays bounded whatever the length.
#include "COVAudioEncoder.h"
#include "COVConverterReporter.h"
#include "COVOutputFile.h"
#include "COVVideoEncoder.h"
#include "OVConverterSettings.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class COVConverterEngine {
public:
    COVConverterEngine(OVConverterCallback callback, int objectId, void* user);
    COVConverterEngine(const COVConverterEngine&) = delete;
    COVConverterEngine& operator=(const COVConverterEngine&) = delete;
    ~COVConverterEngine();

    bool setMuxerContext(const COVMuxerContext* context);
    bool setSource(IOVDecoderInterface* source);
    bool setOutFile(const char* path);
    bool start();
    bool pause();
    bool stop();
    int state() const { return m_state.load(); }
    int64_t estimate();
    const char* lastError() const;

private:
    void runController();
    void runVideoEncoder();
    void runAudio();
    bool prepare(std::string* error);
    void pullVideo();
    void finish();

    struct FrameFree {
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };
    using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
    // From the controller to the picture converter: a picture taken (it shows
    // from the next output frame on), in the encoder's format; or output
    // frame pts to be shown.
    struct PictureItem {
        FramePtr picture;
        int64_t pts = -1;
    };

    void runPictureConverter();
    bool largeFrames() const;
    int waitingPictures() const;
    bool takePictureSlot();
    void releasePictureSlot();
    bool pushItem(PictureItem item, int64_t time);
    COVVideoFrame* pullPicture(bool* quit);
    void release(COVSemaObject* frame);
    bool queueFrame(AVFrame* frame);
    bool quitting() const { return m_stopRequested.load() || m_failed.load(); }
    void setFailed(const std::string& error);
    void setState(int state);
    void noteTime(int64_t time);
    bool configurable();
    bool writeVideo(AVPacket* packet, std::string* error);
    bool writeAudio(AVPacket* packet, std::string* error);

    const int m_objectId;
    std::shared_ptr<COVConverterReporter> m_reporter;

    // Set-up, fixed once started.
    const COVMuxerContext* m_context = nullptr;
    IOVDecoderInterface* m_source = nullptr;
    std::string m_path;
    OVOutputPlan m_plan;

    // Control.
    std::mutex m_control; // serialises start, pause, stop
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::atomic<int> m_state{OV_CONVERTER_STATE_IDLE};
    bool m_paused = false;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_failed{false};
    std::string m_error;
    std::thread m_controller;
    std::thread m_videoThread;
    std::thread m_convertThread;
    std::thread m_audioThread;

    // One conversion.
    std::mutex m_sourceLock;
    OVSourceInfo m_info;
    COVOutputFile m_output;
    COVVideoEncoder m_video;
    COVAudioEncoder m_audio;
    int m_videoStream = -1;
    int m_audioStream = -1;
    bool m_audioFromSource = false;
    bool m_silentAudio = false;
    COVVideoFrame* m_firstPicture = nullptr;
    int64_t m_sourceFrameTicks = 400000;

    // Between the threads, under m_lock.
    std::deque<PictureItem> m_pictureItems;
    int m_picturesOut = 0; // taken and not shown or passed over yet
    bool m_picturesDone = false;
    std::deque<AVFrame*> m_frames;
    bool m_framesDone = false;
    int64_t m_videoTime = 0;
    int64_t m_audioTime = 0;
    int64_t m_videoEnd = 0;
    bool m_videoDone = false;
    bool m_audioDone = false;

    // Progress.
    int64_t m_progressLength = 0;
    std::atomic<int64_t> m_furthest{0};
    std::atomic<int> m_lastPercent{-1};
    std::atomic<bool> m_announced{false};
};
