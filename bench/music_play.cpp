// What a long song costs the preview when it starts: a show of pictures
// joined by cross-fades with one music clip, played in real time on the
// silent output into an offscreen 720 x 480 window, the song a 2-hour AAC
// M4A (its index is what an open reads) against a 4 s one.
// - "first": the clip starts the show. Printed: the time from Play to the
//   first sound of the song and to the first picture after Play, and the
//   frames dropped in the first 2 s; once with Play a user's moment after
//   the show was loaded into the preview, once with Play at once.
// - "mid": the clip starts 3 s into the show, played from 0. Printed: the
//   frames dropped, the longest wait between two pictures shown, and where
//   in the mix the song was first heard (3.000 s is on time).
// Every figure from a fresh process; the songs are made once into
// $TMPDIR/zido-bench-music (a minute of a low-rate tone, repeated).
// Usage: bench_music_play [runs]   (3)
#include "CLVMusicRcContext.h"
#include "CLVMusicSlide.h"
#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "FileResource.h"
#include "OVCodecs/COVOwnSource.h"
#include "OVCodecs/IOVFrameAhead.h"
#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"
#include "RADavederuz/COVPlayerControlFactory.h"

#include "BenchLoad.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void turn(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The show as the player sees it, noting when the song is first heard.
class Watched : public COVOwnSource, public IOVFrameAhead {
public:
    explicit Watched(CLVSlideshow& show) : m_show(show) {}
    std::atomic<int64_t> firstLoudStamp{-1};
    std::atomic<int64_t> firstLoudAt{-1}; // ns since the clock's epoch

    int GetVideoStreamCount() override { return m_show.GetVideoStreamCount(); }
    int GetVideoStreamFileIndex() override { return m_show.GetVideoStreamFileIndex(); }
    int GetVideoStreamIndex() override { return m_show.GetVideoStreamIndex(); }
    bool SetVideoStreamIndex(int i) override { return m_show.SetVideoStreamIndex(i); }
    bool VideoStreamValidate() override { return m_show.VideoStreamValidate(); }
    bool AudioStreamValidate() override { return m_show.AudioStreamValidate(); }
    double GetVideoTimebase() override { return m_show.GetVideoTimebase(); }
    int GetVideoCodecWidth() override { return m_show.GetVideoCodecWidth(); }
    int GetVideoCodecHeight() override { return m_show.GetVideoCodecHeight(); }
    int GetVideoFrameDen() override { return m_show.GetVideoFrameDen(); }
    int GetVideoFrameNum() override { return m_show.GetVideoFrameNum(); }
    int GetVideoBitrate() override { return m_show.GetVideoBitrate(); }
    int64_t GetVideoLength() override { return m_show.GetVideoLength(); }
    int GetAudioBitrate() override { return m_show.GetAudioBitrate(); }
    int64_t GetAudioLength() override { return m_show.GetAudioLength(); }
    IOVDecoderInterface* Clone() override { return nullptr; }
    int GetAudioStreamCount() override { return m_show.GetAudioStreamCount(); }
    int64_t GetVideoFrameDuration() override { return m_show.GetVideoFrameDuration(); }
    double GetVideoFrameRate() override { return m_show.GetVideoFrameRate(); }
    int64_t GetFileLength() override { return m_show.GetFileLength(); }
    const char* GetFileName() override { return "show"; }
    bool StartDecoder() override { return m_show.StartDecoder(); }
    bool SeekMediaFile(int64_t t) override { return m_show.SeekMediaFile(t); }
    COVVideoFrame* GetNextVideoFrame() override { return m_show.GetNextVideoFrame(); }
    void WaitForNextVideoFrame() override
    {
        if (auto* ahead = dynamic_cast<IOVFrameAhead*>(&m_show))
            ahead->WaitForNextVideoFrame();
    }
    COVAudioFrame* GetNextAudioFrame() override
    {
        COVAudioFrame* f = m_show.GetNextAudioFrame();
        if (f && firstLoudStamp.load() < 0) {
            const auto* s = reinterpret_cast<const int16_t*>(f->GetDataPointer());
            const int n = f->GetDataSize() / 2;
            for (int i = 0; i < n; ++i)
                if (s[i] != 0) {
                    // The mix time of that sample.
                    const int64_t before = int64_t(n - i) / 2 * 10000000 / 44100;
                    firstLoudStamp = f->GetTimestamp() - before;
                    firstLoudAt = Clock::now().time_since_epoch().count();
                    break;
                }
        }
        return f;
    }

private:
    CLVSlideshow& m_show;
};

// Two hours (or 4 s) of a 441 Hz tone in AAC at 32 kb/s: about as many
// packets in its index as any 2-hour AAC song.
QString song(bool longOne)
{
    const QString folder = QDir::temp().filePath("zido-bench-music");
    QDir().mkpath(folder);
    const QString path = folder + (longOne ? "/two-hours-32k.m4a" : "/four-seconds.m4a");
    if (QFile::exists(path))
        return path;
    const QStringList quiet{"-nostdin", "-loglevel", "error", "-y"};
    const QString part = path + ".part.m4a";
    if (!longOne) {
        QProcess::execute("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=4",
                                                        "-ac", "2", "-c:a", "aac", "-b:a", "32k", part});
    } else {
        std::printf("making %s (2 hours of AAC; once)\n", qPrintable(path));
        std::fflush(stdout);
        const QString minute = folder + "/minute-32k.m4a";
        QProcess::execute("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=60",
                                                        "-ac", "2", "-c:a", "aac", "-b:a", "32k", minute});
        QProcess::execute("ffmpeg", quiet + QStringList{"-stream_loop", "119", "-i", minute, "-c", "copy", part});
        QFile::remove(minute);
    }
    QFile::rename(part, path);
    return path;
}

std::string picture(int index)
{
    const QString path = QDir::temp().filePath(QString("zido-bench-music/picture-%1.png").arg(index));
    if (!QFile::exists(path)) {
        QImage img(720, 480, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(index * 70 % 360, 200, 220));
        QPainter p(&img);
        p.drawText(40, 40, QString::number(index));
        p.end();
        img.save(path);
    }
    return path.toStdString();
}

int runOne(const char* scenario, bool longSong, bool atOnce)
{
    const bool mid = std::strcmp(scenario, "mid") == 0;
    const std::string path = song(longSong).toStdString();
    CLVRcLibrary lib;
    CLVSlideshow show;
    constexpr int kPictures = 6;
    for (int i = 0; i < kPictures; ++i) {
        const std::string id = "p" + std::to_string(i);
        modeltest::addFileResource<CLVPictrueRcContext>(lib, LV_RESOURCE_PICTURE, id.c_str(), picture(i));
        auto* s = new CLVPictrueSlide;
        s->setID(id.c_str());
        s->setKeepTime(LVTime(1000));
        if (i + 1 < kPictures) {
            s->setTransitionID("1001");
            s->setTsKeepTime(LVTime(500));
        }
        show.addSlide(s, LV_TRACK_VIDEO);
    }
    modeltest::addFileResource<CLVMusicRcContext>(lib, LV_RESOURCE_MUSIC, "song", path, "music");
    // As a library's songs are when it is read: heads and measures known.
    OVReadMediaHeadLater(path.c_str());
    OVWaitForMediaHeads();
    OVMeasureSoundLater(path.c_str());
    OVWaitForSoundMeasures();
    show.setRcLibrar(&lib);
    auto* music = new CLVMusicSlide;
    music->setID("song");
    const int64_t clipAt = mid ? 3000 : 0;
    music->setBeginTime(LVTime(clipAt));
    music->setKeepTime(LVTime(3500));
    show.addSlide(music, LV_TRACK_AUDIO);
    show.setViewFrameSize(QSize(720, 480));

    QWidget window;
    window.resize(720, 480);
    OVPlayerParam param{};
    param.window = &window;
    param.rect = COVRect(0, 0, 720, 480);
    OVPlayerOptions options;
    options.silentOutput = true;
    COVPlayerControl* player = COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    window.show();
    Watched watched(show);
    const std::string load = bench::loadAverage();
    player->SetPlaySource(&watched, nullptr);
    if (!atOnce) {
        player->WaitForIdle(10000);
        turn(300); // a user's moment between the show showing and Play
    }

    // Pictures shown, noted as they come.
    std::atomic<bool> watching{true};
    std::atomic<double> firstPictureMs{-1};
    double longestGapMs = 0;
    const int64_t shownBefore = player->GetFramesShown();
    const int64_t droppedBefore = player->GetFramesDropped();
    const auto start = Clock::now();
    std::thread watcher([&] {
        int64_t seen = shownBefore;
        double last = 0;
        while (watching) {
            const int64_t shown = player->GetFramesShown();
            if (shown != seen) {
                const double now = msSince(start);
                if (firstPictureMs.load() < 0)
                    firstPictureMs = now;
                else
                    longestGapMs = std::max(longestGapMs, now - last);
                last = now;
                seen = shown;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    player->Play();
    turn(mid ? 5000 : 2000);
    watching = false;
    watcher.join();
    const int64_t dropped = player->GetFramesDropped() - droppedBefore;
    player->Stop();
    player->WaitForIdle(10000);
    delete player;

    const char* name = longSong ? "2-hour M4A" : "4 s M4A";
    const int64_t loudAt = watched.firstLoudAt.load();
    const double soundMs = loudAt < 0 ? -1
        : std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(loudAt)) - start).count();
    if (!mid)
        std::printf("first clip, %s, Play %s: first sound %.0f ms (at %.3f s of the mix), first new picture "
                    "%.0f ms after Play, %lld frames dropped in 2 s; %s\n",
                    name, atOnce ? "at once" : "300 ms after the load", soundMs, watched.firstLoudStamp.load() / 1e7,
                    firstPictureMs.load(), static_cast<long long>(dropped), load.c_str());
    else
        std::printf("clip at 3 s, %s: %lld frames dropped, longest wait between pictures %.0f ms, song first heard "
                    "at %.3f s of the mix; %s\n",
                    name, static_cast<long long>(dropped), longestGapMs,
                    watched.firstLoudStamp.load() / 1e7, load.c_str());
    std::fflush(stdout);
    return loudAt < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::strcmp(argv[1], "--one") == 0) {
        QApplication app(argc, argv);
        return runOne(argv[2], std::strcmp(argv[3], "long") == 0, std::strcmp(argv[4], "now") == 0);
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    song(true);
    song(false);
    std::printf("every figure from a fresh process; %s\n", bench::loadAverage().c_str());
    std::fflush(stdout);
    int failed = 0;
    const QString self = QCoreApplication::applicationFilePath();
    for (int run = 0; run < runs; ++run)
        for (const char* which : {"long", "short"}) {
            for (const char* when : {"later", "now"})
                failed += QProcess::execute(self, {"--one", "first", which, when}) != 0;
            failed += QProcess::execute(self, {"--one", "mid", which, "later"}) != 0;
        }
    return failed ? 1 : 0;
}
