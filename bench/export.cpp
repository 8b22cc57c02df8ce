// The export benchmark: slideshows of photo-like JPEGs (grain, every one
// distinct, quality 90) with one music file, exported with the video
// converter, each output in a process of its own:
//   dvd-fades, h264-fades  60 photos of 12 MP with no hold: continuous 1 s
//                          cross-fades, to DVD PAL 16:9 (MPEG-2 + AC-3) and to
//                          H.264 + AAC 720 x 480;
//   hd                     a third as many photos of 24 MP, 2 s each with 1 s
//                          cross-fades, a quarter crop on every second slide,
//                          to H.264 1920 x 1080;
//   dvd-hold, h264-hold    (by name only) the 12 MP photos held 2 s each;
//   dvd-no-length          (by name only) slides of no length, as a damaged
//                          document gives them, joined by the 1 s cross-fades.
// The reference, the floor, is the encoder alone on our own frames: the
// export's frames are pulled once, put into the encoder's input format
// (yuv420p at the output size, the converter's colour matrix) and written as
// raw video outside the timing; the ffmpeg program then encodes them and the
// music with the same settings (for H.264, the encoder threads, slicing and
// look-ahead our file says ours opened with). The floor's time is the
// program's own transcoding time (-benchmark: from opening the encoders to
// the file's end), without the program's start (loading its libraries,
// 0.4-0.6 s), which ours, already running, does not pay; the program's whole
// run is printed beside it. Ours and the floor take turns
// (ours first in even rounds, the floor first in odd ones) so that the
// machine's load weighs on both alike; each round prints its times and the
// load. The output ends with the medians, minima and maxima over the rounds:
//   <output> ours/floor <median ratio>
//   <output> ours/floor min <ratio> max <ratio>
//   <output> ours/(floor's whole program) <median ratio>
//   <output> peak memory <MB>            (the largest of our runs)
//   <output> floor peak memory <MB>       (the FFmpeg program's, read while it runs)
// Arguments: [pictures (60)] [rounds (3)] [one output name; without it, dvd-fades,
// h264-fades and hd]. The photos are kept in $TMPDIR between runs, since
// making them takes longer than the measurement.
#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "CRetouvoClipingOrder.h"
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVVideoConverter/OVVideoConverter.h"
#include "OVPaddedScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "BenchConvert.h"
#include "BenchLoad.h"
#include "BenchSeries.h"
#include "BenchMemory.h"
#include "BenchPhotoShow.h"
#include "ConverterFixtures.h"

using convfix::h264Context;

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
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

// Runs a program (argument vector, no shell); wall seconds, or -1. peakMb:
// its peak memory; errorsTo: a file its standard error goes to.
double runProgram(const std::vector<std::string>& args, long* peakMb, const std::string& errorsTo = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorsTo.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorsTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    // The child's own peak, read while it runs: its rusage would also count
    // this process's peak, which a spawned child inherits until it execs.
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    long peakKb = 0;
    int result = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &result, WNOHANG)) == 0) {
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0)
                peakKb = std::max(peakKb, std::atol(line.c_str() + 6));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done != pid || !WIFEXITED(result) || WEXITSTATUS(result) != 0)
        return -1;
    if (peakMb)
        *peakMb = peakKb / 1024;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

std::string load()
{
    return bench::loadAverage();
}

// The real time of the "bench: ... rtime=<s>s" line the program's -benchmark
// writes to its standard error, or -1.
double benchmarkRealTime(const std::string& errors)
{
    std::ifstream in(errors);
    std::string line;
    double found = -1;
    while (std::getline(in, line)) {
        const size_t at = line.find("rtime=");
        if (line.rfind("bench:", 0) == 0 && at != std::string::npos)
            found = std::atof(line.c_str() + at + 6);
    }
    return found > 0 ? found : -1;
}

// Our frames, pulled once, put into the encoder's input format (yuv420p,
// bicubic, full-range RGB to limited-range BT.601, or BT.709 from 720 lines
// on) by libswscale, whose numbers the converter's own rows give within one
// step, and written as raw video; the frame count.
long writeRawFrames(CLVSlideshow& show, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    const int w = show.GetVideoCodecWidth(), h = show.GetVideoCodecHeight();
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGB0, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                     nullptr);
    if (!sws) {
        std::fclose(f);
        return -1;
    }
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(h >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601), 0, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> yuv(static_cast<size_t>(w) * h * 3 / 2);
    uint8_t* planes[3] = {yuv.data(), yuv.data() + w * h, yuv.data() + w * h + (w / 2) * (h / 2)};
    const int strides[3] = {w, w / 2, w / 2};
    ovav::PaddedScale padded; // the planes above are packed
    show.StartDecoder();
    long frames = 0;
    bool ok = true;
    while (COVVideoFrame* frame = show.GetNextVideoFrame()) {
        if (frame->GetFrameWidth() != w || frame->GetFrameHeight() != h) {
            ok = false;
            frame->SignalSemaSucceed();
            break;
        }
        const uint8_t* src[1] = {frame->GetPanelData(0)};
        const int srcStride[1] = {frame->GetLineSize()};
        if (!padded.run(sws, src, srcStride, h, AV_PIX_FMT_YUV420P, w, h, planes, strides)) {
            ok = false;
            frame->SignalSemaSucceed();
            break;
        }
        frame->SignalSemaSucceed();
        ok = ok && std::fwrite(yuv.data(), 1, yuv.size(), f) == yuv.size();
        ++frames;
    }
    sws_freeContext(sws);
    ok = std::fclose(f) == 0 && ok;
    return ok ? frames : -1;
}

using bench::Series;

struct Output {
    std::string name;
    bool dvd = false;
    bool hd = false;
    double hold = 2.0; // seconds a picture stands alone; below 0, none at all
};

int runOne(const Output& output, int count, int rounds)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_export";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    OVInitializeConverter();
    av_log_set_level(AV_LOG_ERROR); // no encoder statistics between the figures

    // 1080p frames are 3 MB raw: a third as many photos keeps the floor's file near 5 GB.
    if (output.hd)
        count = std::max(2, count / 3);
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
    // No hold is one frame's worth: a slide made in the editors cannot be shorter.
    const int64_t holdMs = output.hold > 0 ? static_cast<int64_t>(output.hold * 1000) : output.hold < 0 ? 0 : 40;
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
    show.setFrameSize(output.dvd ? QSize(720, 576) : output.hd ? QSize(1920, 1080) : QSize(720, 480),
                      output.dvd ? 16.0 / 9.0 : 0.0);
    std::vector<std::string> encode =
        output.dvd ? std::vector<std::string>{"-vf", "setsar=64/45", "-c:v", "mpeg2video", "-b:v", "6000000",
                                             "-maxrate", "9000000", "-minrate", "0", "-bufsize", "1835008", "-g", "15",
                                             "-bf", "2", "-c:a", "ac3", "-b:a", "192000", "-ar", "48000", "-ac", "2",
                                             "-f", "dvd", "-packetsize", "2048", "-muxrate", "10080000"}
                   : std::vector<std::string>{"-c:v", "libx264", "-b:v", output.hd ? "8000000" : "2500000", "-pix_fmt",
                                             "yuv420p", "-c:a", "aac", "-b:a", "128000", "-ar", "44100", "-ac", "2",
                                             "-f", "mp4"};
    const std::string suffix = output.dvd ? ".mpg" : ".mp4";

    std::printf("%s: %d pictures, %.1f s, %u cores, %d rounds\n", output.name.c_str(), count, seconds,
                std::thread::hardware_concurrency(), rounds);
    std::fflush(stdout);

    // The floor's input, made once, outside every timing.
    const std::string raw = folder + "/frames.yuv";
    const long frames = writeRawFrames(show, raw);
    show.dropPicturesAhead();
    if (frames <= 0) {
        std::fprintf(stderr, "export: the raw frames cannot be written\n");
        return 1;
    }
    std::printf("%s: %ld frames of %d x %d written as raw yuv420p\n", output.name.c_str(), frames,
                show.GetVideoCodecWidth(), show.GetVideoCodecHeight());
    std::fflush(stdout);

    bool encoderKnown = output.dvd;
    long ourPeak = 0, floorPeak = 0;
    const auto runOurs = [&]() -> double {
        long peak = 0;
        const double t = bench::convertShow(show, context, folder + "/ours" + suffix, &peak);
        show.dropPicturesAhead();
        ourPeak = std::max(ourPeak, peak);
        if (t < 0 || encoderKnown)
            return t;
        // The floor's encoder threads and look-ahead are the ones ours opened with.
        const auto opened = convfix::x264Options(folder + "/ours" + suffix);
        const auto value = [&](const char* key) {
            const auto found = opened.find(key);
            return found == opened.end() ? std::string() : found->second;
        };
        if (value("threads").empty() || value("sliced_threads").empty() || value("rc_lookahead").empty()) {
            std::fprintf(stderr, "export: our output does not say how its encoder was set up\n");
            return -1;
        }
        encode.insert(encode.end(), {"-x264-params", "threads=" + value("threads") + ":sliced-threads="
                                                             + value("sliced_threads") + ":rc-lookahead="
                                                             + value("rc_lookahead")});
        std::printf("%s: encoder threads %s, sliced %s, look-ahead %s\n", output.name.c_str(),
                    value("threads").c_str(), value("sliced_threads").c_str(), value("rc_lookahead").c_str());
        encoderKnown = true;
        return t;
    };
    double floorWhole = 0;
    const auto runFloor = [&]() -> double {
        std::vector<std::string> job{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "info", "-nostats",
                                     "-benchmark", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                     std::to_string(show.GetVideoCodecWidth()) + "x"
                                         + std::to_string(show.GetVideoCodecHeight()),
                                     "-framerate", "25", "-i", raw, "-i", music, "-map", "0:v", "-map", "1:a",
                                     "-t", number(seconds)};
        job.insert(job.end(), encode.begin(), encode.end());
        job.push_back(folder + "/floor" + suffix);
        long peak = 0;
        const std::string errors = folder + "/floor.log";
        floorWhole = runProgram(job, &peak, errors);
        floorPeak = std::max(floorPeak, peak);
        if (floorWhole < 0)
            return -1;
        const double t = benchmarkRealTime(errors);
        if (t < 0)
            std::fprintf(stderr, "export: the ffmpeg program did not say its transcoding time\n");
        return t;
    };

    Series ours, floor, ratio, whole, wholeRatio;
    for (int round = 0; round < rounds; ++round) {
        const std::string before = load();
        double o = -1, f = -1;
        if (round % 2 == 0) {
            o = runOurs();
            f = o < 0 ? -1 : runFloor();
        } else {
            f = runFloor();
            o = f < 0 ? -1 : runOurs();
        }
        if (o < 0 || f < 0) {
            std::fprintf(stderr, "export: %s failed in round %d\n", o < 0 ? "our export" : "the floor", round + 1);
            return 1;
        }
        ours.add(o);
        floor.add(f);
        ratio.add(o / f);
        whole.add(floorWhole);
        wholeRatio.add(o / floorWhole);
        std::printf("%s: round %d (%s first): ours %.2f s, floor %.2f s (its program's whole run %.2f s), "
                    "ours/floor %.3f; %s, after %s\n",
                    output.name.c_str(), round + 1, round % 2 == 0 ? "ours" : "floor", o, f, floorWhole, o / f,
                    before.c_str(), load().c_str());
        std::fflush(stdout);
    }
    QFile::remove(QString::fromStdString(raw));
    std::printf("%s: ours %.2f s (%.2f .. %.2f), floor %.2f s (%.2f .. %.2f); output %.1f MB\n", output.name.c_str(),
                ours.median(), ours.min(), ours.max(), floor.median(), floor.min(), floor.max(),
                QFileInfo(QString::fromStdString(folder + "/ours" + suffix)).size() / 1e6);
    std::printf("%s ours/floor %.3f\n", output.name.c_str(), ratio.median());
    std::printf("%s ours/floor min %.3f max %.3f\n", output.name.c_str(), ratio.min(), ratio.max());
    std::printf("%s ours/(floor's whole program, its start included) %.3f (%.3f .. %.3f); its run %.2f s\n",
                output.name.c_str(), wholeRatio.median(), wholeRatio.min(), wholeRatio.max(), whole.median());
    std::printf("%s %s\n", output.name.c_str(), load().c_str());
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
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::vector<Output> outputs{
        {"dvd-fades", true, false, 0.0}, {"h264-fades", false, false, 0.0}, {"hd", false, true, 2.0},
        {"dvd-hold", true, false, 2.0},  {"h264-hold", false, false, 2.0}, {"dvd-no-length", true, false, -1.0},
    };
    if (argc > 3) {
        for (const Output& o : outputs)
            if (o.name == argv[3])
                return runOne(o, count, rounds);
        std::fprintf(stderr, "export: outputs are dvd-fades, h264-fades, hd, dvd-hold, h264-hold, dvd-no-length\n");
        return 1;
    }
    // Each output in a process of its own, so one's memory does not count for another.
    for (const Output& o : outputs) {
        if (o.name == "dvd-hold" || o.name == "h264-hold" || o.name == "dvd-no-length")
            continue;
        if (runProgram({"/proc/self/exe", std::to_string(count), std::to_string(rounds), o.name}, nullptr) < 0)
            return 1;
    }
    return 0;
}
