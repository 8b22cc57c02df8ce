// The export benchmark: a slideshow of 60 12-megapixel JPEGs (2 s each, 1 s
// cross-fades, one music file) exported with the video converter to DVD PAL
// (MPEG-2 + AC-3) and to H.264 + AAC at 720 x 480, against the ffmpeg program
// doing the same job with the same encoder settings: each picture decoded
// once and looped, xfade cross-fades, the same music. Prints both wall times,
// the ratio ours / ffmpeg's and the peak memory of each.
// Arguments: [pictures (60)] [rounds (1); the best time of each counts, the
// memory of the first round]
// [dvd|h264: only that output; without it each runs in a process of its own].
#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVVideoConverter/OVVideoConverter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "BenchPhotoShow.h"
#include "ConverterFixtures.h"

using convfix::element;
using convfix::rational;

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program (argument vector, no shell); wall seconds, or -1. peakMb: its peak memory.
double runProgram(const std::vector<std::string>& args, long* peakMb)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    if (peakMb)
        *peakMb = usage.ru_maxrss / 1024;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Peak resident memory of this process since the last reset.
void resetPeakMemory()
{
    malloc_trim(0); // what the set-up freed is not the export's
    std::ofstream("/proc/self/clear_refs") << "5";
}
long peakMemoryMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

struct Waiter {
    std::mutex lock;
    std::condition_variable wake;
    int end = 0;
    static void callback(int message, int, int64_t, int, void* user)
    {
        auto* w = static_cast<Waiter*>(user);
        if (message == OV_CONVERTER_MSG_COMPLETE || message == OV_CONVERTER_MSG_FAILED) {
            std::lock_guard<std::mutex> guard(w->lock);
            w->end = message;
            w->wake.notify_all();
        }
    }
};

double runOurs(CLVSlideshow& show, const COVMuxerContext* context, const std::string& path, long* peakMb)
{
    resetPeakMemory();
    Waiter waiter;
    const auto t0 = Clock::now();
    {
        COVVideoConverter converter(&Waiter::callback, 0, &waiter);
        converter.setMuxerContext(context);
        converter.addMergeDecoder(&show);
        converter.setOutFile(path.c_str());
        converter.startConverter();
        std::unique_lock<std::mutex> lock(waiter.lock);
        waiter.wake.wait(lock, [&] { return waiter.end != 0; });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    *peakMb = peakMemoryMb();
    return waiter.end == OV_CONVERTER_MSG_COMPLETE ? seconds : -1;
}

std::unique_ptr<COVMuxerContext> h264Context()
{
    auto context = std::make_unique<COVMuxerContext>(OV_MUXER_ID_MP4);
    auto* video = new COVEncodecContext(OV_CODEC_ID_H264);
    video->addSupportResolution(rational(720, 480));
    video->setDefaultResolution(0);
    video->addSupportFramerate(rational(25, 1));
    video->setDefaultFramerate(0);
    video->addSupportBitrate(element(2500000));
    video->setDefaultBitrate(0);
    context->addVideoEncodeContext(video);
    auto* audio = new COVEncodecContext(OV_CODEC_ID_AAC);
    audio->addSupportSamplerate(element(44100));
    audio->setDefaultSamplerate(0);
    audio->addSupportChannel(element(2));
    audio->setDefaultChannel(0);
    audio->addSupportBitrate(element(128000));
    audio->setDefaultBitrate(0);
    context->addAudioEncodeContext(audio);
    context->setDefaultVideoEncodec(0);
    context->setDefaultAudioEncodec(0);
    return context;
}

// The same job for the ffmpeg program: each picture fitted into 720 x 480 on
// black and looped for its time, chained xfade cross-fades, the music cut to
// the length. `encode` holds the output options.
std::vector<std::string> ffmpegJob(const std::vector<std::string>& pictures, const std::string& music,
                                   double seconds, const std::string& finalFilter,
                                   const std::vector<std::string>& encode, const std::string& out)
{
    std::vector<std::string> a{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    for (const std::string& p : pictures) {
        a.insert(a.end(), {"-framerate", "25", "-i", p});
    }
    a.insert(a.end(), {"-i", music});
    const int n = static_cast<int>(pictures.size());
    std::string graph;
    for (int k = 0; k < n; ++k) {
        // Shown 2 s alone, plus the fade in and the fade out it takes part in.
        const int frames = 50 + (k > 0 ? 25 : 0) + (k + 1 < n ? 25 : 0);
        graph += "[" + std::to_string(k) + ":v]scale=720:480:force_original_aspect_ratio=decrease,"
                 "pad=720:480:-1:-1:black,setsar=1,format=yuv420p,loop=loop=" + std::to_string(frames - 1)
            + ":size=1:start=0,setpts=N/25/TB[p" + std::to_string(k) + "];";
    }
    std::string last = "p0";
    for (int k = 1; k < n; ++k) {
        const std::string next = "x" + std::to_string(k);
        graph += "[" + last + "][p" + std::to_string(k) + "]xfade=transition=fade:duration=1:offset="
            + std::to_string(3 * k - 1) + "[" + next + "];";
        last = next;
    }
    graph += "[" + last + "]" + finalFilter + "[v]";
    a.insert(a.end(), {"-filter_complex", graph, "-map", "[v]", "-map", std::to_string(n) + ":a", "-t",
                       std::to_string(seconds)});
    a.insert(a.end(), encode.begin(), encode.end());
    a.push_back(out);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    if (argc < 4) {
        // Each output in a process of its own, so one's memory does not count for the other.
        for (const char* kind : {"dvd", "h264"}) {
            if (runProgram({"/proc/self/exe", std::to_string(count), std::to_string(rounds), kind}, nullptr) < 0)
                return 1;
        }
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    OVInitializeConverter();
    av_log_set_level(AV_LOG_ERROR); // no encoder statistics between the figures

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::printf("export: writing %d 12-megapixel JPEGs and the music...\n", count);
    std::fflush(stdout);
    CLVRcLibrary library;
    std::vector<std::string> pictures;
    pictures = bench::addPhotoResources(library, dir.path(), count);
    const double seconds = 3.0 * count - 1.0; // 2 s per picture and a 1 s fade between two
    const std::string music = folder + "/music.mp3";
    const std::vector<std::string> makeMusic{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                             "-f", "lavfi", "-i",
                                             "sine=frequency=330:duration=" + std::to_string(seconds + 2),
                                             "-f", "lavfi", "-i",
                                             "sine=frequency=495:duration=" + std::to_string(seconds + 2),
                                             "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]",
                                             "-c:a", "libmp3lame", "-b:a", "192k", music};
    if (runProgram(makeMusic, nullptr) < 0) {
        std::fprintf(stderr, "export: the ffmpeg program is needed (package ffmpeg)\n");
        return 1;
    }
    auto* musicResource = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_MUSIC);
    musicResource->setID("music");
    auto* musicContext = new CLVMusicRcContext;
    musicContext->setPath(music.c_str());
    musicResource->setContext(musicContext);
    library.addResource(musicResource);

    CLVSlideshow show;
    show.setRcLibrar(&library);
    bench::addPhotoSlides(show, count);
    auto* musicSlide = new CLVMusicSlide;
    musicSlide->setID("music");
    musicSlide->setBeginTime(LVTime(0));
    musicSlide->setKeepTime(LVTime(static_cast<int64_t>(seconds * 1000)));
    show.addSlide(musicSlide, LV_TRACK_AUDIO);
    resetPeakMemory();
    std::printf("export: memory before exporting %ld MB\n", peakMemoryMb());
    std::printf("export: %d pictures, %.0f s (%lld ticks in the slideshow), %u cores\n", count, seconds,
                static_cast<long long>(show.GetFileLength()), std::thread::hardware_concurrency());

    COVDVDMuxerContext dvd;
    dvd.setUsedNorm(COVDVDMuxerContext::kNormPAL);
    dvd.setUsedPixAspect(COVDVDMuxerContext::kAspect16x9);
    auto h264 = h264Context();

    struct Job {
        const char* name;
        const COVMuxerContext* context;
        std::string ours, theirs;
        std::string finalFilter;
        std::vector<std::string> encode;
    };
    const std::vector<Job> jobs{
        {"DVD PAL (MPEG-2 6 Mbit/s, AC-3 192k)", &dvd, folder + "/ours.mpg", folder + "/ffmpeg.mpg",
         "scale=720:576:flags=bicubic,setsar=64/45",
         {"-c:v", "mpeg2video", "-b:v", "6000000", "-maxrate", "9000000", "-minrate", "0", "-bufsize", "1835008",
          "-g", "15", "-bf", "2", "-c:a", "ac3", "-b:a", "192000", "-ar", "48000", "-ac", "2", "-f", "dvd",
          "-packetsize", "2048", "-muxrate", "10080000"}},
        {"H.264 720x480 (2.5 Mbit/s, AAC 128k)", h264.get(), folder + "/ours.mp4", folder + "/ffmpeg.mp4", "null",
         {"-c:v", "libx264", "-b:v", "2500000", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128000", "-ar",
          "44100", "-ac", "2", "-f", "mp4"}},
    };

    const std::string only = argc > 3 ? argv[3] : "";
    for (const Job& job : jobs) {
        if ((only == "dvd" && job.context != &dvd) || (only == "h264" && job.context == &dvd))
            continue;
        double best = -1, bestRef = -1;
        long ourPeak = 0, theirPeak = 0;
        for (int round = 0; round < rounds; ++round) {
            long peak = 0;
            const double ours = runOurs(show, job.context, job.ours, &peak);
            if (ours < 0) {
                std::fprintf(stderr, "export: our %s export failed\n", job.name);
                return 1;
            }
            if (round == 0)
                ourPeak = peak; // later rounds start with the slideshow's pictures cached
            if (best < 0 || ours < best)
                best = ours;
            long refPeak = 0;
            const double ref = runProgram(ffmpegJob(pictures, music, seconds, job.finalFilter, job.encode, job.theirs),
                                          &refPeak);
            if (ref < 0) {
                std::fprintf(stderr, "export: the ffmpeg program failed on the %s job\n", job.name);
                return 1;
            }
            if (round == 0)
                theirPeak = refPeak;
            if (bestRef < 0 || ref < bestRef)
                bestRef = ref;
        }
        std::printf("%-40s ours %6.1f s  ffmpeg %6.1f s  ratio %.2f  peak memory ours %ld MB, ffmpeg %ld MB"
                    "  (files %.1f MB / %.1f MB)\n",
                    job.name, best, bestRef, best / bestRef, ourPeak, theirPeak,
                    QFileInfo(QString::fromStdString(job.ours)).size() / 1e6,
                    QFileInfo(QString::fromStdString(job.theirs)).size() / 1e6);
        std::fflush(stdout);
    }
    OVDeinitializeConverter();
    return 0;
}
