// The export benchmark: slideshows of 60 photo-like JPEGs (grain, every one
// distinct, quality 90) with one music file, exported with the video
// converter, each run in a process of its own:
//   dvd-hold, h264-hold   12 MP photos, 2 s each, 1 s cross-fades, to DVD PAL
//                         (MPEG-2 + AC-3) and to H.264 + AAC 720 x 480;
//   dvd-fades, h264-fades the same with no hold: continuous 1 s cross-fades;
//   hd                    24 MP photos, 2 s each with 1 s cross-fades, a quarter
//                         crop on every second slide, to H.264 1920 x 1080.
// Two references are timed in the same run: the ffmpeg program encoding the
// very frames we made (written once as raw video, outside the timing) with
// the same settings (libx264's threads and look-ahead as our file says ours
// opened with), the encoder-alone floor (for hd: a synthetic source of the
// same length); and the ffmpeg program doing the whole job (decoding the
// pictures, xfade cross-fades). Each run ends with the lines
//   <output> ours/floor <ratio>
//   <output> ours/ffmpeg <ratio>
//   <output> peak memory <MB>
//   <output> floor peak memory <MB>
// Arguments: [pictures (60)] [one output name; without it, every output].
// The photos are kept in $TMPDIR between runs, since making them takes longer
// than the measurement.
#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "CRetouvoClipingOrder.h"
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVVideoConverter/OVVideoConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "BenchConvert.h"
#include "BenchMemory.h"
#include "BenchPhotoShow.h"
#include "ConverterFixtures.h"

using convfix::h264Context;

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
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



std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// The whole job for the ffmpeg program: each picture fitted into 720 x 480 on
// black and looped for its time (hold seconds alone plus the fades it takes
// part in), chained 1 s xfade cross-fades, the music cut to the length.
std::vector<std::string> ffmpegJob(const std::vector<std::string>& pictures, const std::string& music, double hold,
                                   double seconds, const std::string& finalFilter,
                                   const std::vector<std::string>& encode, const std::string& out)
{
    std::vector<std::string> a{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    for (const std::string& p : pictures)
        a.insert(a.end(), {"-framerate", "25", "-i", p});
    a.insert(a.end(), {"-i", music});
    const int n = static_cast<int>(pictures.size());
    std::string graph;
    for (int k = 0; k < n; ++k) {
        const int frames = static_cast<int>(std::lround((hold + (k > 0 ? 1 : 0) + (k + 1 < n ? 1 : 0)) * 25));
        graph += "[" + std::to_string(k) + ":v]scale=720:480:force_original_aspect_ratio=decrease,"
                 "pad=720:480:-1:-1:black,setsar=1,format=yuv420p,loop=loop=" + std::to_string(std::max(frames - 1, 0))
            + ":size=1:start=0,setpts=N/25/TB[p" + std::to_string(k) + "];";
    }
    std::string last = "p0";
    for (int k = 1; k < n; ++k) {
        const std::string next = "x" + std::to_string(k);
        graph += "[" + last + "][p" + std::to_string(k) + "]xfade=transition=fade:duration=1:offset="
            + number(k * (hold + 1.0) - 1.0) + "[" + next + "];";
        last = next;
    }
    graph += "[" + last + "]" + finalFilter + "[v]";
    a.insert(a.end(), {"-filter_complex", graph, "-map", "[v]", "-map", std::to_string(n) + ":a", "-t", number(seconds)});
    a.insert(a.end(), encode.begin(), encode.end());
    a.push_back(out);
    return a;
}

// Our frames, pulled once and written as raw RGBX video; the frame count.
long writeRawFrames(CLVSlideshow& show, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    show.StartDecoder();
    long frames = 0;
    while (COVVideoFrame* frame = show.GetNextVideoFrame()) {
        frame->SetOpaque();
        std::fwrite(frame->GetPanelData(0), 1, static_cast<size_t>(frame->GetDataSize()), f);
        frame->SignalSemaSucceed();
        ++frames;
    }
    std::fclose(f);
    return frames;
}

struct Output {
    std::string name;
    bool dvd = false;
    bool hd = false;
    double hold = 2.0; // seconds a picture stands alone
};

int runOne(const Output& output, int count)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_export";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    OVInitializeConverter();
    av_log_set_level(AV_LOG_ERROR); // no encoder statistics between the figures

    const int width = output.hd ? 6000 : 4000, height = output.hd ? 4000 : 3000;
    const QString store = QDir::temp().filePath(QString("zido-bench-photos-%1x%2").arg(width).arg(height));
    std::printf("%s: %d photos of %d x %d in %s\n", output.name.c_str(), count, width, height,
                store.toUtf8().constData());
    std::fflush(stdout);
    const std::vector<std::string> pictures = bench::makeGrainyPhotos(store, count, width, height);

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    CLVRcLibrary library;
    for (int i = 0; i < count; ++i) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(pictures[static_cast<size_t>(i)].c_str());
        r->setContext(c);
        library.addResource(r);
    }
    // No hold is one frame's worth: a slide cannot be shorter.
    const int64_t holdMs = output.hold > 0 ? static_cast<int64_t>(output.hold * 1000) : 40;
    const double seconds = count * (holdMs / 1000.0 + 1.0) - 1.0;
    const std::string music = folder + "/music.mp3";
    const std::vector<std::string> makeMusic{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                             "-f", "lavfi", "-i", "sine=frequency=330:duration=" + number(seconds + 2),
                                             "-f", "lavfi", "-i", "sine=frequency=495:duration=" + number(seconds + 2),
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
    for (int i = 0; i < count; ++i) {
        auto* s = new CLVPictrueSlide;
        s->setID(std::to_string(i).c_str());
        s->setKeepTime(LVTime(holdMs));
        if (i + 1 < count) {
            s->setTransitionID("1001");
            s->setTsKeepTime(LVTime(1000));
        }
        if (output.hd && i % 2 == 1) {
            auto* crop = new CRetouvoClipingOrder; // the middle quarter
            crop->setClipRect({width / 4.0, height / 4.0, width / 2.0, height / 2.0});
            s->getImageContext()->push_backOrder(crop);
        }
        show.addSlide(s, LV_TRACK_VIDEO);
    }
    auto* musicSlide = new CLVMusicSlide;
    musicSlide->setID("music");
    musicSlide->setBeginTime(LVTime(0));
    musicSlide->setKeepTime(LVTime(static_cast<int64_t>(seconds * 1000)));
    show.addSlide(musicSlide, LV_TRACK_AUDIO);

    COVDVDMuxerContext dvd;
    dvd.setUsedNorm(COVDVDMuxerContext::kNormPAL);
    dvd.setUsedPixAspect(COVDVDMuxerContext::kAspect16x9);
    auto sd = h264Context(720, 480, 2500000);
    auto hd = h264Context(1920, 1080, 8000000);
    const COVMuxerContext* context = output.dvd ? static_cast<const COVMuxerContext*>(&dvd) : output.hd ? hd.get() : sd.get();
    show.setFrameSize(output.dvd ? QSize(720, 576) : output.hd ? QSize(1920, 1080) : QSize(720, 480));
    const std::string finalFilter = output.dvd ? "scale=720:576:flags=bicubic,setsar=64/45"
                                    : output.hd ? "scale=1920:1080:flags=bicubic" : "null";
    std::vector<std::string> encode =
        output.dvd ? std::vector<std::string>{"-c:v", "mpeg2video", "-b:v", "6000000", "-maxrate", "9000000", "-minrate",
                                             "0", "-bufsize", "1835008", "-g", "15", "-bf", "2", "-c:a", "ac3", "-b:a",
                                             "192000", "-ar", "48000", "-ac", "2", "-f", "dvd", "-packetsize", "2048",
                                             "-muxrate", "10080000"}
                   : std::vector<std::string>{"-c:v", "libx264", "-b:v", output.hd ? "8000000" : "2500000", "-pix_fmt",
                                             "yuv420p", "-c:a", "aac", "-b:a", "128000", "-ar", "44100", "-ac", "2",
                                             "-f", "mp4"};
    const std::string suffix = output.dvd ? ".mpg" : ".mp4";

    std::printf("%s: %d pictures, %.1f s, %u cores\n", output.name.c_str(), count, seconds,
                std::thread::hardware_concurrency());
    std::fflush(stdout);
    long ourPeak = 0;
    const double ours = bench::convertShow(show, context, folder + "/ours" + suffix, &ourPeak);
    if (ours < 0) {
        std::fprintf(stderr, "export: our %s export failed\n", output.name.c_str());
        return 1;
    }
    show.dropPicturesAhead();
    if (!output.dvd) {
        // The references' encoder threads and look-ahead are the ones ours opened with.
        const auto opened = convfix::x264Options(folder + "/ours" + suffix);
        const auto value = [&](const char* key) {
            const auto found = opened.find(key);
            return found == opened.end() ? std::string() : found->second;
        };
        if (value("threads").empty() || value("sliced_threads").empty() || value("rc_lookahead").empty()) {
            std::fprintf(stderr, "export: our output does not say how its encoder was set up\n");
            return 1;
        }
        encode.insert(encode.end(), {"-x264-params", "threads=" + value("threads") + ":sliced-threads="
                                                             + value("sliced_threads") + ":rc-lookahead="
                                                             + value("rc_lookahead")});
        std::printf("%s: encoder threads %s, sliced %s, look-ahead %s\n", output.name.c_str(),
                    value("threads").c_str(), value("sliced_threads").c_str(), value("rc_lookahead").c_str());
    }

    // The floor: the same frames (or, for hd, a synthetic source) encoded alone.
    std::vector<std::string> floorJob{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    const std::string raw = folder + "/frames.rgbx";
    if (output.hd) {
        floorJob.insert(floorJob.end(), {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-i", music});
        floorJob.insert(floorJob.end(), {"-map", "0:v", "-map", "1:a", "-t", number(seconds)});
    } else {
        const long frames = writeRawFrames(show, raw);
        if (frames <= 0) {
            std::fprintf(stderr, "export: the raw frames cannot be written\n");
            return 1;
        }
        floorJob.insert(floorJob.end(), {"-f", "rawvideo", "-pix_fmt", "rgb0", "-s",
                                         std::to_string(show.GetVideoCodecWidth()) + "x"
                                             + std::to_string(show.GetVideoCodecHeight()),
                                         "-framerate", "25", "-i",
                                         raw, "-i", music, "-map", "0:v", "-map", "1:a", "-t", number(seconds)});
        if (output.dvd)
            floorJob.insert(floorJob.end(), {"-vf", finalFilter});
    }
    floorJob.insert(floorJob.end(), encode.begin(), encode.end());
    floorJob.push_back(folder + "/floor" + suffix);
    long floorPeak = 0;
    const double floorTime = runProgram(floorJob, &floorPeak);
    QFile::remove(QString::fromStdString(raw));
    long ffmpegPeak = 0;
    const double whole = output.hd ? -1
                                   : runProgram(ffmpegJob(pictures, music, holdMs / 1000.0, seconds, finalFilter, encode,
                                                          folder + "/ffmpeg" + suffix),
                                                &ffmpegPeak);
    if (floorTime < 0) {
        std::fprintf(stderr, "export: the ffmpeg program failed on the %s floor\n", output.name.c_str());
        return 1;
    }
    std::printf("%s: ours %.1f s, floor %.1f s", output.name.c_str(), ours, floorTime);
    if (whole > 0)
        std::printf(", ffmpeg %.1f s", whole);
    std::printf("; output %.1f MB\n", QFileInfo(QString::fromStdString(folder + "/ours" + suffix)).size() / 1e6);
    std::printf("%s ours/floor %.2f\n", output.name.c_str(), ours / floorTime);
    if (whole > 0)
        std::printf("%s ours/ffmpeg %.2f\n", output.name.c_str(), ours / whole);
    std::printf("%s peak memory %ld MB\n", output.name.c_str(), ourPeak);
    std::printf("%s floor peak memory %ld MB\n", output.name.c_str(), floorPeak);
    std::fflush(stdout);
    OVDeinitializeConverter();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    const std::vector<Output> outputs{
        {"dvd-hold", true, false, 2.0}, {"h264-hold", false, false, 2.0}, {"dvd-fades", true, false, 0.0},
        {"h264-fades", false, false, 0.0}, {"hd", false, true, 2.0},
    };
    if (argc > 2) {
        for (const Output& o : outputs)
            if (o.name == argv[2])
                return runOne(o, count);
        std::fprintf(stderr, "export: outputs are dvd-hold, h264-hold, dvd-fades, h264-fades, hd\n");
        return 1;
    }
    // Each output in a process of its own, so one's memory does not count for another.
    for (const Output& o : outputs)
        if (runProgram({"/proc/self/exe", std::to_string(count), o.name}, nullptr) < 0)
            return 1;
    return 0;
}
