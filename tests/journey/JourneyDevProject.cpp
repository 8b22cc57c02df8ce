// A small project written through the model, for working on a later step of
// the journey without the earlier ones: photos and music on disk, the user's
// resource library file that the application reads at start, and the project
// document itself.
#include "JourneyDevProject.h"

#include "CLVColorSlide.h"
#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshowManager.h"
#include "ProgramRun.h"
#include "SlideshowFixture.h"

#include "OVCoreLib/COVFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <string>

namespace journey {

namespace {

// At least 2: writeDevProjectWith refuses a shorter list.
constexpr int kPhotos = 4;
// In milliseconds, for photos and the colour slide alike; the fade below takes half of it.
constexpr int64_t kSlideMs = 2000;
constexpr int64_t kFadeMs = 1000;
// The catalogue's cross-fade.
constexpr const char* kCrossFade = "1001";

// A photo-like picture: a gradient and shapes in colours of its own.
bool writePhoto(const QString& path, int seed)
{
    // The picture depends on the seed alone, so the same seed paints the same photo again. The
    // hues turn with it: seed 0 runs from hue 0 to 140, seed 3 from 249 to 29 (389 wrapped at
    // 360).
    QImage photo(1200, 900, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient g(0, 0, photo.width(), photo.height());
    g.setColorAt(0, QColor::fromHsv((seed * 83) % 360, 170, 220));
    g.setColorAt(1, QColor::fromHsv((seed * 83 + 140) % 360, 120, 80));
    p.fillRect(photo.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv((i * 53 + seed * 29) % 360, 200, 230));
        p.drawEllipse((i * 137 + seed * 41) % 1000, (i * 71 + seed * 23) % 700, 120 + (i * 31) % 160,
                      100 + (i * 17) % 140);
    }
    // The painter has to let go of the image before it is saved.
    p.end();
    return photo.save(path, "JPEG", 90);
}

// A user's resource as an import leaves it: the file copied into the
// resource folder, which its stored name is relative to.
CLVResource* userResource(LVResourceType type, const std::string& id, const QString& path, const QDir& resourceDir)
{
    const QString name = QFileInfo(path).fileName();
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail. Only
    // the file name is kept, so files from different folders need different names.
    QFile::remove(resourceDir.filePath(name));
    if (!QFile::copy(path, resourceDir.filePath(name)))
        return nullptr;
    auto* r = new CLVResource(LV_STATE_USER, type);
    r->setID(id.c_str());
    // The application's own "My Pictures" and "My Music" categories.
    r->setCategoryID(type == LV_RESOURCE_PICTURE ? "1" : "2");
    // The two context classes are siblings; the cast to their base gives both branches of the
    // conditional one type.
    CLVRcContext* context = type == LV_RESOURCE_PICTURE ? static_cast<CLVRcContext*>(new CLVPictrueRcContext)
                                                        : new CLVMusicRcContext;
    context->setPath(name.toUtf8().constData());
    context->setName(QFileInfo(path).completeBaseName().toUtf8().constData());
    r->setContext(context);
    return r;
}

} // namespace

// The show is laid out first, because its length decides how long the songs must be; then the
// songs are written, the resources copied and the library saved, and the project document comes
// last. The fields of s are filled along the way, so they count only when this returns true.
bool writeDevProjectWith(JourneyState& s, const QStringList& photos, bool musicAwaitsMeasure, const QString& songKind)
{
    // The colour slide goes in after the second photo; with fewer it would never be added to the
    // show.
    if (photos.size() < 2)
        return false;
    const QDir media(s.root + QStringLiteral("/dev-media"));
    if (!QDir().mkpath(media.path()))
        return false;
    s.photos = photos;
    // The resource loop below takes the songs by index from 0, so none from an earlier call may
    // remain.
    s.music.clear();

    // The photos joined by cross-fades, the colour slide after the second;
    // the first music file under all of it.
    CLVRcLibrary library;
    // Declared after the library it points to, so it is destroyed first.
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    auto* show = new CLVSlideshow;
    show->setName("Journey");
    project.addSlideshow(show);
    auto* colour = new CLVColorSlide;
    for (int i = 0; i < photos.size(); ++i) {
        auto* slide = new CLVPictrueSlide;
        // The resources further down get the same ids, counted from 1; the two must stay in step.
        slide->setID(("journey-photo-" + std::to_string(i + 1)).c_str());
        slide->setKeepTime(LVTime(kSlideMs));
        // The last photo has nothing to fade into: of four, the first three get a transition.
        if (i + 1 < photos.size()) {
            slide->setTransitionID(kCrossFade);
            slide->setTsKeepTime(LVTime(kFadeMs));
        }
        show->addSlide(slide, LV_TRACK_VIDEO);
        if (i == 1)
            show->addSlide(colour, LV_TRACK_VIDEO);
    }
    s.colourSlideColour = QColor(40, 170, 90);
    colour->setColorComponents(s.colourSlideColour.redF(), s.colourSlideColour.greenF(),
                               s.colourSlideColour.blueF(), 1.0);
    // The colour slide is already on the track, so its length has to be set before the start times
    // are reset and the track's length is read.
    colour->setKeepTime(LVTime(kSlideMs));
    show->resetVideoStartTime();
    const int64_t videoMs = show->getTrackKeepTime(LV_TRACK_VIDEO).getTime();
    auto* music = new CLVMusicSlide;
    music->setID("journey-music-1");
    music->setBeginTime(LVTime(0));
    music->setKeepTime(LVTime(videoMs));
    if (musicAwaitsMeasure)
        music->setLengthAwaitsMeasure(music->getMusicContext()->getCutEnd());
    show->addSlide(music, LV_TRACK_AUDIO);
    // The state holds seconds, the model milliseconds; dividing by 1000.0 keeps the fraction.
    s.colourSlideStart = colour->getBeginTime().getTime() / 1000.0;
    s.showDuration = videoMs / 1000.0;

    // Both songs go into the library, but only the first has a clip in the show. Each lasts a
    // second longer than the show, so the clip does not run out of sound.
    for (int i = 0; i < 2; ++i) {
        if (!songKind.isEmpty()) {
            const QString path = media.filePath(QStringLiteral("music%1.%2").arg(i + 1).arg(songKind));
            // 440 Hz for the first song, 660 Hz for the second.
            const QString tone = QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                                     .arg(440 + 220 * i)
                                     .arg(s.showDuration + 1);
            // Any kind but "opus" is encoded as Vorbis.
            const QString codec = songKind == QLatin1String("opus") ? QStringLiteral("libopus") : QStringLiteral("libvorbis");
            if (!zido::test::madeOnceInto(QStringLiteral("ffmpeg"),
                                          {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", tone, "-c:a", codec},
                                          path.toStdString()))
                return false;
            s.music << path;
            continue;
        }
        const QString path = media.filePath(QStringLiteral("music%1.wav").arg(i + 1));
        // The levels differ, 3000 and 5000, so the two songs can be told apart.
        if (!modeltest::writeConstantWav(path.toStdString(), s.showDuration + 1, static_cast<int16_t>(3000 + i * 2000)))
            return false;
        s.music << path;
    }

    // The library the application reads at start, where it keeps the user's imports.
    char support[1024] = {};
    if (!COVFileManager::GetApplicationSupportPath(support, sizeof support))
        return false;
    const QDir resourceDir(QString::fromUtf8(support) + QStringLiteral("/Vozuvad Zidorazi/Resource"));
    if (!QDir().mkpath(resourceDir.path()))
        return false;
    const int count = int(photos.size());
    // Photos first, then the two songs: with four photos, i = 4 is journey-music-1 and takes
    // s.music[0].
    for (int i = 0; i < count + 2; ++i) {
        const bool photo = i < count;
        const std::string id = photo ? "journey-photo-" + std::to_string(i + 1)
                                     : "journey-music-" + std::to_string(i - count + 1);
        CLVResource* r = userResource(photo ? LV_RESOURCE_PICTURE : LV_RESOURCE_MUSIC, id,
                                      photo ? photos[i] : s.music[i - count], resourceDir);
        // A failed copy comes back as null and ends the work before the library or the project is
        // written.
        if (!r || !library.addResource(r))
            return false;
    }
    if (!library.writeNow(resourceDir.path().toUtf8().constData()))
        return false;
    // Set before the save, so the path alone does not show that the document exists.
    s.projectPath = s.root + QStringLiteral("/Journey.lvk");
    return project.saveToXml(s.projectPath.toUtf8().constData());
}

bool writeDevProject(JourneyState& s)
{
    // The photos are painted before writeDevProjectWith makes this folder, so it is made here too;
    // mkpath also succeeds on a folder that exists.
    const QDir media(s.root + QStringLiteral("/dev-media"));
    if (!QDir().mkpath(media.path()))
        return false;
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = media.filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
        if (!writePhoto(path, i))
            return false;
        photos << path;
    }
    // With the defaults: WAV songs, and a music clip that does not wait for a measure.
    return writeDevProjectWith(s, photos);
}

} // namespace journey
