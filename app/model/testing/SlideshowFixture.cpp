/*
 * Prepares media for slideshow tests: it writes pictures and constant-level sounds into a
 * temporary folder and registers them in a library by id. The slides it makes carry an id, times
 * and perhaps a transition, so adding a resource and placing a slide that names it are separate
 * steps.
 */
#include "SlideshowFixture.h"
#include "FileResource.h"
#include "StereoWav.h"

#include "OVCodecs/OVMediaHead.h"

#include <utility>

namespace modeltest {

bool writeConstantWav(const std::string& path, double seconds, int16_t level)
{
    // The cast drops a partial frame: at 44.1 kHz 0.5 s gives 22050 frames and 0.00001 s gives
    // none. Seconds must not be negative.
    const auto frames = static_cast<uint32_t>(seconds * zido::test::kWavRate);
    return zido::test::writeStereoWav(path, frames, [level](uint32_t) { return std::pair{level, level}; });
}

SlideshowFixture::SlideshowFixture()
    : folder(zido::test::makeTempFolder("show"))
{
}

void SlideshowFixture::addPicture(const char* id, QColor color, int w, int h)
{
    const std::string path = writePicture(folder, std::string(id) + ".png", w, h, color);
    addFileResource<CLVPictrueRcContext>(library, LV_RESOURCE_PICTURE, id, path, "test");
}

void SlideshowFixture::addMusic(const char* id, double seconds, int16_t level)
{
    const std::string path = folder + "/" + id + ".wav";
    writeConstantWav(path, seconds, level);
    addFileResource<CLVMusicRcContext>(library, LV_RESOURCE_MUSIC, id, path, "music");
    // As a library's songs are when it is read: their heads known before the first edit.
    OVReadMediaHeadLater(path.c_str());
    OVWaitForMediaHeads();
}

void SlideshowFixture::addBlack()
{
    // No file stands behind this resource: no path is set, and the black image is handed over as
    // its thumbnail.
    auto* r = new CLVResource(LV_STATE_HIDDEN, LV_RESOURCE_PICTURE);
    r->setID("black_id");
    r->setCategoryID("HIDECATEGORY_ID");
    auto* c = new CLVRcContext;
    c->setName("empty");
    QImage black(720, 480, QImage::Format_RGBX8888);
    black.fill(Qt::black);
    c->setThumbnailFroClone(black);
    r->setContext(c);
    library.addResource(r);
}

CLVPictrueSlide* SlideshowFixture::pictureSlide(const char* id, int64_t keepMs, const char* transition, int64_t tsMs)
{
    auto* s = new CLVPictrueSlide;
    s->setID(id);
    s->setKeepTime(LVTime(keepMs));
    // Without a transition tsMs is ignored and the slide keeps its own defaults.
    if (transition) {
        s->setTransitionID(transition);
        s->setTsKeepTime(LVTime(tsMs));
    }
    return s;
}

CLVMusicSlide* SlideshowFixture::musicSlide(const char* id, int64_t beginMs, int64_t keepMs)
{
    auto* s = new CLVMusicSlide;
    s->setID(id);
    s->setBeginTime(LVTime(beginMs));
    s->setKeepTime(LVTime(keepMs));
    return s;
}

} // namespace modeltest
