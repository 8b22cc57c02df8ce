// Quits as the application does while thumbnails and pictures decoded ahead
// are still being made: ThumbnailQuit runs it again and again, under the
// sanitizers too. Argument: a folder of pictures, every file of it used.
#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "LVModelWorkers.h"
#include "LVThumbnailService.h"

#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty())
        return 2;

    CLVRcLibrary library;
    LVThumbnailService& service = LVThumbnailService::shared();
    for (int i = 0; i < files.size(); ++i) {
        const std::string path = folder.filePath(files[i]).toStdString();
        service.request(LVThumbnailSubject::file(path), 128, nullptr, [](const QImage&) {});
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(("p" + std::to_string(i)).c_str());
        r->setCategoryID("probe");
        auto* c = new CLVPictrueRcContext;
        c->setPath(path.c_str());
        c->setName(r->getID());
        r->setContext(c);
        library.addResource(r);
    }
    // Slideshows of short slides: a seek asks for the next few pictures.
    std::vector<std::unique_ptr<CLVSlideshow>> shows;
    for (int first = 0; first + 8 <= files.size(); first += 8) {
        auto show = std::make_unique<CLVSlideshow>();
        show->setRcLibrar(&library);
        for (int j = 0; j < 8; ++j) {
            auto* slide = new CLVPictrueSlide;
            slide->setID(("p" + std::to_string(first + j)).c_str());
            slide->setKeepTime(LVTime(100));
            show->addSlide(slide, LV_TRACK_VIDEO);
        }
        show->SeekMediaFile(0);
        shows.push_back(std::move(show));
    }

    QTimer::singleShot(20, &app, &QCoreApplication::quit);
    const int result = QGuiApplication::exec();
    shows.clear();
    LVStopModelWorkers();
    return result;
}
