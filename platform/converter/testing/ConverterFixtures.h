#pragma once
// Shared pieces of the converter tests: contexts built in code, sources over
// the fake source, a report recorder, and a reader that decodes an output
// file with FFmpeg and tells what it holds.
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVVideoConverter/OVVideoConverter.h"
#include "testing/OVFakeSource.h"

#include <QColor>
#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace convfix {

// ---- contexts -------------------------------------------------------------
OVRational rational(int first, int second);
OVElement element(int value);

// MPEG-2 video (size and rate as the source unless given) with MP2 audio in
// an MPEG-2 program stream.
std::unique_ptr<COVMuxerContext> mpeg2Context(int width = 0, int height = 0, int rateNum = 0, int rateDen = 0);
// H.264 with AAC in MP4, 720 x 480 at 25 frames/s.
std::unique_ptr<COVMuxerContext> mp4Context();
// Any container and codecs: pictures of that size and rate at a bit rate (0:
// constant quality), 44.1 kHz stereo sound at a bit rate.
std::unique_ptr<COVMuxerContext> avContext(int muxer, int videoCodec, int audioCodec, int width, int height,
                                           OVRational rate, int videoBitRate, int audioBitRate);
// H.264 at a bit rate (0: constant quality) with 128 kbit/s AAC in MP4, at 25 frames/s.
std::unique_ptr<COVMuxerContext> h264Context(int width, int height, int bitRate);
std::unique_ptr<COVDVDMuxerContext> dvdContext(int norm, int aspect);

// ---- sources --------------------------------------------------------------
// One colour per second of source time, so timing shows in the pictures.
QColor secondColor(int second);
OVFakeSourceConfig timedConfig(double seconds, int width = 720, int height = 480);

// Reports one size and hands out pictures of another: the left half red and
// the right half blue. After `switchAt` pictures (when > 0) the pictures get
// a third size.
class MisreportingSource : public OVFakeSource {
public:
    MisreportingSource(OVFakeSourceConfig config, int reportWidth, int reportHeight, int switchAt = 0);
    int GetVideoCodecWidth() override { return m_reportWidth; }
    int GetVideoCodecHeight() override { return m_reportHeight; }
    int GetVideoDisplayWidth() override { return m_reportWidth; }
    int GetVideoDisplayHeight() override { return m_reportHeight; }
    COVVideoFrame* GetNextVideoFrame() override;

private:
    int m_reportWidth, m_reportHeight, m_switchAt;
    COVVideoFrame m_picture;
};

// Counts pulls with atomics (tests read them from their own thread) and can
// slow each picture down.
class CountingSource : public OVFakeSource {
public:
    explicit CountingSource(OVFakeSourceConfig config, int delayMs = 0)
        : OVFakeSource(std::move(config)), m_delayMs(delayMs) {}
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
    std::atomic<int> pictures{0};
    std::atomic<int> sounds{0};
    std::atomic<int> busy{0};      // pulls running at this moment
    std::atomic<int> overlapped{0}; // pulls that found another one running

private:
    int m_delayMs;
};

// ---- reports --------------------------------------------------------------
struct Report {
    int message;
    int percent;
    int64_t value;
    int objectId;
    int state; // converter state when the report ran (when a converter was given)
};

class Recorder {
public:
    static void callback(int message, int percent, int64_t value, int objectId, void* user);
    // Runs inside the report procedure, before the report is recorded.
    std::function<void(const Report&)> hook;
    std::atomic<COVVideoConverter*> converter{nullptr};

    std::vector<Report> reports();
    // Both wait as long as reports keep coming: they give up only once none
    // came for `stall`, so a slow machine slows a conversion without failing it.
    bool waitFor(int message, std::chrono::milliseconds stall = std::chrono::seconds(120));
    // Waits for 1007 or 1008; the message, or 0 when the conversion stalled.
    int waitForEnd(std::chrono::milliseconds stall = std::chrono::seconds(120));
    int count(int message);

private:
    // Waits until done holds (under the lock); false once no report came for stall.
    bool waitOnReports(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds stall,
                       const std::function<bool()>& done);
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Report> m_reports;
};

// Sets up, starts and waits; the final message.
int convert(COVVideoConverter& converter, Recorder& recorder, IOVDecoderInterface* source,
            const COVMuxerContext* context, const std::string& path);

// ---- reading outputs back -------------------------------------------------
struct Picture {
    double time = 0;   // seconds
    QColor left;       // mean colour around (w/4, h/2)
    QColor right;      // mean colour around (3w/4, h/2)
    bool key = false;
};

struct MediaInfo {
    bool ok = false;
    std::string error;
    std::string format;
    bool hasVideo = false;
    std::string videoCodec;
    std::string pixelFormat;    // as FFmpeg names it ("yuv420p")
    int width = 0, height = 0;
    double frameRate = 0;
    double displayAspect = 0;   // width x sample aspect / height
    int frames = 0;
    double videoDuration = 0;   // frames x frame duration
    int longestGop = 0;         // most pictures from one key frame to the next
    std::vector<Picture> pictures;
    bool hasAudio = false;
    std::string audioCodec;
    int sampleRate = 0, channels = 0;
    double audioDuration = 0;   // decoded samples / rate
    double toneHz = 0;          // from the left channel's rising zero crossings
    // By the streams' own stamps, as a player places them: the first
    // picture's time, and the first sound above a tenth of full scale (-1: none).
    double firstPictureTime = 0;
    double soundOnset = -1;
    double startTime = 0; // where a player starts: the earliest stamp of any stream
    // The whole picture shown at each time asked of readMedia (null when none is).
    std::vector<QImage> shownAt;
};
// keepPicturesAt: times (seconds from the first picture) whose pictures are kept whole.
MediaInfo readMedia(const std::string& path, const std::vector<double>& keepPicturesAt = {});

// The settings libx264 opened with, as it writes them into the stream
// ("rc_lookahead" -> "40"); empty when the file holds none.
std::map<std::string, std::string> x264Options(const std::string& path);

bool near(const QColor& a, const QColor& b, int tolerance = 24);
std::vector<std::string> folderEntries(const std::string& folder);

} // namespace convfix
