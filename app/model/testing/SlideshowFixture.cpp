#include "SlideshowFixture.h"

#include <cstdio>
#include <vector>

namespace modeltest {

bool writeConstantWav(const std::string& path, double seconds, int16_t level)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
    const uint32_t dataBytes = frames * 4;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, level);
    std::fwrite(samples.data(), 2, samples.size(), f);
    return std::fclose(f) == 0;
}

SlideshowFixture::SlideshowFixture()
    : folder(zido::test::makeTempFolder("show"))
{
}

void SlideshowFixture::addPicture(const char* id, QColor color, int w, int h)
{
    const std::string path = writePicture(folder, std::string(id) + ".png", w, h, color);
    auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    r->setID(id);
    r->setCategoryID("test");
    auto* c = new CLVPictrueRcContext;
    c->setPath(path.c_str());
    c->setName(id);
    r->setContext(c);
    library.addResource(r);
}

void SlideshowFixture::addMusic(const char* id, double seconds, int16_t level)
{
    const std::string path = folder + "/" + id + ".wav";
    writeConstantWav(path, seconds, level);
    auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_MUSIC);
    r->setID(id);
    r->setCategoryID("music");
    auto* c = new CLVMusicRcContext;
    c->setPath(path.c_str());
    c->setName(id);
    r->setContext(c);
    library.addResource(r);
}

void SlideshowFixture::addBlack()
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
    library.addResource(r);
}

CLVPictrueSlide* SlideshowFixture::pictureSlide(const char* id, int64_t keepMs, const char* transition, int64_t tsMs)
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

CLVMusicSlide* SlideshowFixture::musicSlide(const char* id, int64_t beginMs, int64_t keepMs)
{
    auto* s = new CLVMusicSlide;
    s->setID(id);
    s->setBeginTime(LVTime(beginMs));
    s->setKeepTime(LVTime(keepMs));
    return s;
}

} // namespace modeltest
