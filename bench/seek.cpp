// A two-slide show of the longest length a show may have (each slide and the
// transition between them 60 hours, the show bounded at 100): seeks to
// places from the start to the last second, each followed by a second of
// frames (25) or the end. The references are the same seek and pull one
// second into the show, and into the same transition in a show of seconds:
// a seek, and each frame after it, should cost about the same anywhere.
// Then a show whose slides run past the bound (the later ones all start at
// it, so they overlap) with music placed at the bound: seeks to its last
// second and last frame.
#include "CLVMusicRcContext.h"
#include "CLVMusicSlide.h"
#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "CLVResource.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "FileResource.h"
#include "StereoWav.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void addPicture(CLVRcLibrary& lib, const QString& folder, const char* id, QColor color)
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    img.fill(color);
    const QString path = folder + "/" + id + ".jpg";
    img.save(path, "JPEG");
    modeltest::addFileResource<CLVPictrueRcContext>(lib, LV_RESOURCE_PICTURE, id, path.toStdString(), "bench");
}

// Two seconds of silence as a 16-bit stereo 44.1 kHz WAV, a music resource.
void addMusic(CLVRcLibrary& lib, const QString& folder, const char* id)
{
    const std::string path = (folder + "/" + id + ".wav").toStdString();
    zido::test::writeStereoWav(path, 2 * zido::test::kWavRate, [](uint32_t) { return std::pair<int16_t, int16_t>{0, 0}; });
    modeltest::addFileResource<CLVMusicRcContext>(lib, LV_RESOURCE_MUSIC, id, path, "bench");
}

// The hidden black picture transitions at the ends of a show fade from.
void addBlack(CLVRcLibrary& lib)
{
    auto* r = new CLVResource(LV_STATE_HIDDEN, LV_RESOURCE_PICTURE);
    r->setID("black_id");
    r->setCategoryID("HIDECATEGORY_ID");
    auto* c = new CLVRcContext;
    c->setName("empty");
    QImage black(720, 480, QImage::Format_RGBX8888);
    black.fill(Qt::black);
    c->setThumbnailFroClone(black);
    r->setContext(c);
    lib.addResource(r);
}

CLVPictrueSlide* slide(const char* id, int64_t keepMs, const char* transition, int64_t tsMs)
{
    auto* s = new CLVPictrueSlide;
    s->setID(id);
    s->setKeepTime(LVTime(keepMs));
    if (transition) {
        s->setTransitionID(transition);
        s->setTsKeepTime(LVTime(tsMs));
    }
    return s;
}

// Seconds for a seek and a second of frames after it; *frames gets how
// many, *first the seconds to the first of them.
double seekAndPull(CLVSlideshow& show, int64_t at, int* frames, double* first = nullptr)
{
    const auto t0 = Clock::now();
    show.SeekMediaFile(at);
    int n = 0;
    while (n < 25 && show.GetNextVideoFrame()) {
        if (n++ == 0 && first)
            *first = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    *frames = n;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Milliseconds a frame once the seek's first one is there: a frame deep in a
// long transition should cost what one in a short transition does.
double perFrame(double all, double first, int frames)
{
    return frames > 1 ? (all - first) * 1000 / (frames - 1) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    CLVRcLibrary lib;
    addPicture(lib, dir.path(), "a", Qt::red);
    addPicture(lib, dir.path(), "b", Qt::blue);

    addBlack(lib);
    const int64_t hours60 = 60LL * 3600 * 1000;
    CLVSlideshow show;
    show.setRcLibrar(&lib);
    show.addSlide(slide("a", hours60, "1001", hours60), LV_TRACK_VIDEO);
    show.addSlide(slide("b", hours60, nullptr, 0), LV_TRACK_VIDEO);
    show.StartDecoder();
    const int64_t length = show.GetFileLength();
    std::printf("seek: a show of %.1f hours, two slides and a transition of 60 hours each, 720 x 480\n",
                length / 36e9);

    struct Place {
        const char* name;
        int64_t at;
    };
    const int64_t second1 = 10000000;
    const Place places[] = {
        {"1 s in (reference)", second1},
        {"in the first slide, 30 h", 30 * 3600 * second1},
        {"in the transition, 70 h", 70 * 3600 * second1},
        {"the last second", length - second1},
        {"1 s in again", second1},
    };
    for (const Place& p : places) {
        int frames = 0;
        seekAndPull(show, p.at, &frames); // pictures decoded once
        double first = 0;
        const double s = seekAndPull(show, p.at, &frames, &first);
        std::printf("  %-28s first frame %7.1f ms, %d frames %7.1f ms, %6.2f ms a frame after the first\n", p.name,
                    first * 1000, frames, s * 1000, perFrame(s, first, frames));
    }
    // The same transition in a show of 4 s: 1 s into it.
    CLVSlideshow small;
    small.setRcLibrar(&lib);
    small.addSlide(slide("a", 1000, "1001", 2000), LV_TRACK_VIDEO);
    small.addSlide(slide("b", 1000, nullptr, 0), LV_TRACK_VIDEO);
    small.StartDecoder();
    int frames = 0;
    double first = 0;
    seekAndPull(small, 2 * second1, &frames);
    const double s = seekAndPull(small, 2 * second1, &frames, &first);
    std::printf("  %-28s first frame %7.1f ms, %d frames %7.1f ms, %6.2f ms a frame after the first\n",
                "transition of a 4 s show", first * 1000, frames, s * 1000, perFrame(s, first, frames));

    // Slides past the bound, music at it.
    addMusic(lib, dir.path(), "m");
    CLVSlideshow bound;
    bound.setRcLibrar(&lib);
    bound.addSlide(slide("a", hours60, "1001", hours60), LV_TRACK_VIDEO);
    bound.addSlide(slide("b", hours60, "1001", hours60), LV_TRACK_VIDEO);
    bound.addSlide(slide("a", hours60, nullptr, 0), LV_TRACK_VIDEO);
    auto* music = new CLVMusicSlide;
    music->setID("m");
    music->setBeginTime(LVTime(LVTime::kMaxMs));
    music->setKeepTime(LVTime(LVTime::kMaxMs));
    bound.addSlide(music, LV_TRACK_AUDIO);
    bound.StartDecoder();
    const int64_t boundLength = bound.GetFileLength();
    std::printf("seek: slides past the bound and music at it, a show of %.1f hours\n", boundLength / 36e9);
    const Place ends[] = {
        {"the last second", boundLength - second1},
        {"the last frame", boundLength - bound.GetVideoFrameDuration()},
        {"0.5 s before 160 h", (LVTime::kMaxMs + hours60) * 10000 - second1 / 2},
    };
    for (const Place& p : ends) {
        seekAndPull(bound, p.at, &frames);
        first = 0;
        const double t = seekAndPull(bound, p.at, &frames, &first);
        std::printf("  %-28s first frame %7.1f ms, %d frames %7.1f ms, %6.2f ms a frame after the first\n", p.name,
                    first * 1000, frames, t * 1000, perFrame(t, first, frames));
    }
    return 0;
}
