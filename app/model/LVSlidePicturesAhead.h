#pragma once
// The edited pictures of a slideshow's current and coming slides, fitted to
// the frames they are drawn in, decoded and edited ahead on a shared pool of
// workers (one for the preview, one for exports). Each is keyed by what it
// was made from (file, its stamp, edit history, sizes), so an edit never
// shows a stale picture. Not locked: its slideshow's lock guards it.
#include "CLVRcLibrary.h"
#include "OVCoreLib/COVList.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <future>
#include <map>
#include <string>

class CLVSlide;

// The sizes pictures are made for.
struct LVPictureSizes {
    QSize decode{1920, 1080}; // decoded just large enough for frames of this size
    QSize frame{720, 480};    // fitted into frames of this size
    double pixelAspect = 1.0;
    bool exporting = false;   // on the export's pool, by the export's plan
};

class LVSlidePicturesAhead {
public:
    // Makes sure the picture of slide `index` of the track is made or being
    // made; the future of it, invalid for slides without a file picture.
    std::shared_future<QImage> request(const COVList& track, CLVRcLibrary* library, int index,
                                       const LVPictureSizes& sizes);
    // The slide `from`, the pair of its transition, what starts within the
    // next two seconds of output after it, and during an export at least the
    // plan's number of coming slides; the pictures of every other slide go.
    void schedule(const COVList& track, CLVRcLibrary* library, int from, const LVPictureSizes& sizes);
    // The future of slide `index`'s picture while it is still being made;
    // invalid once it is ready (or when there is none).
    std::shared_future<QImage> notReady(const COVList& track, CLVRcLibrary* library, int index,
                                        const LVPictureSizes& sizes);
    void clear() { m_ahead.clear(); }
    // The slide is about to go.
    void forget(const CLVSlide* slide) { m_ahead.erase(slide); }
    int count() const { return static_cast<int>(m_ahead.size()); }

    // The export's pool takes the number of workers the plan gives for
    // frames of this size.
    static void sizeExportWorkers(int frameWidth, int frameHeight);
    // Quitting: queued and running decodes end at once with no picture (a
    // running one at its next read) and are waited for.
    static void stopWorkers();
    // Its first half, without the wait (see LVThumbnailService::raiseStop).
    static void raiseStop();
    // Test hook: runs on the worker before each picture file is decoded.
    static void setDecodeHook(std::function<void(const std::string& path)> hook);

private:
    struct Ahead {
        std::string key;
        std::shared_future<QImage> picture;
    };
    std::map<const CLVSlide*, Ahead> m_ahead;
};
