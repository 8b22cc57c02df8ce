#pragma once
// A resource library with solid-colour pictures, constant-level music files
// and the catalogue's transitions, for slideshow tests.
#include "CLVPictrueRcContext.h"
#include "CLVMusicRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "ModelTestSupport.h"

#include <QColor>

#include <string>

namespace modeltest {

// 16-bit stereo 44.1 kHz WAV with every sample equal to level.
bool writeConstantWav(const std::string& path, double seconds, int16_t level);

class SlideshowFixture {
public:
    SlideshowFixture();
    CLVRcLibrary library;
    std::string folder;

    // A picture resource "id" of a solid colour (temporary state, absolute path).
    void addPicture(const char* id, QColor color, int w = 64, int h = 48);
    void addMusic(const char* id, double seconds, int16_t level);
    void addBlack();

    CLVPictrueSlide* pictureSlide(const char* id, int64_t keepMs, const char* transition = nullptr, int64_t tsMs = 0);
    CLVMusicSlide* musicSlide(const char* id, int64_t beginMs, int64_t keepMs);
};

} // namespace modeltest
