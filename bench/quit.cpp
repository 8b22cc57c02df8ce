// The application as a person starts and quits it, each run a fresh process
// of the real program (offscreen, with its own HOME and XDG folders):
//   quit   - a project whose one photo is 45 megapixels, progressive, colour
//            at full size, grainy (every decode of it takes seconds), quit
//            three seconds after the main window shows, while its pictures
//            are still checked and decoded: the time from the quit to the
//            end of the process, against the same with a 12-megapixel photo
//            (whose pictures are all made by then).
//   twelve - twelve 44-megapixel progressive photos of full-size colour in
//            the open project and the library, quit once every picture is
//            made: the process's peak resident memory and the time taken.
// Usage: bench_quit [rounds]   (3 by default; median, minimum and maximum)
// The program it starts can be another build's: ZIDO_ZIDORAZI_EXE=<path>.
#include "BenchLoad.h"
#include "LargePhotos.h"

#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshowManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A 4000 x 3000 grainy photo, as a phone writes it.
bool writeCameraPhoto(const QString& path)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(rng.generate() & 31) - 16;
            row[x] = qRgb(std::clamp(120 + x / 40 + n, 0, 255), std::clamp(90 + y / 30 + n, 0, 255), 140 + n);
        }
    }
    return photo.save(path, "JPEG", 90);
}

// The library file (category "Photos") and a project of one slideshow
// showing every photo of the resource folder, by their names.
bool writeHome(const QString& resources, const QStringList& names, const QString& project)
{
    QByteArray library = "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\">";
    CLVRcLibrary inMemory;
    CLVSlideshowManager manager;
    manager.setResourceLibrary(&inMemory);
    auto* show = new CLVSlideshow;
    show->setRcLibrar(&inMemory);
    show->setName("Photos");
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray id = "photo" + QByteArray::number(i);
        library += "<Resource id=\"" + id + "\" c_id=\"9\" type=\"pic\"><ResourceContext name=\"" + id
                   + "\" path=\"" + names[i].toUtf8() + "\"/></Resource>";
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(id.constData());
        auto* c = new CLVPictrueRcContext;
        c->setPath(QDir(resources).filePath(names[i]).toUtf8().constData());
        r->setContext(c);
        inMemory.addResource(r);
        auto* slide = new CLVPictrueSlide;
        slide->setID(id.constData());
        slide->setKeepTime(LVTime(3000));
        show->addSlide(slide, LV_TRACK_VIDEO);
    }
    library += "<Category id=\"9\" name=\"Photos\" group_index=\"3\"/></VozudodivResource>\n";
    manager.addSlideshow(show);
    return writeFile(resources + "/lvResourceConfig.xml", library)
           && manager.saveToXml(project.toUtf8().constData());
}

struct Run {
    bool ok = false;
    double quitToEndMs = -1; // from the quit to the end of the process
    double totalMs = 0;      // from the start to the end
    long peakMB = 0;         // the process's peak resident size
};

// Starts the program on project in a home made from `photos` (copied into
// its resource folder) and waits for it to end.
Run runOnce(const char* exe, const std::vector<QString>& photos, bool settled)
{
    Run run;
    QTemporaryDir home;
    if (!home.isValid())
        return run;
    const QString data = home.filePath("data"), resources = data + "/Vozuvad Zidorazi/Resource";
    QDir().mkpath(resources);
    QStringList names;
    for (size_t i = 0; i < photos.size(); ++i) {
        names << QString("photo%1.jpg").arg(i);
        if (!QFile::copy(photos[i], QDir(resources).filePath(names.back())))
            return run;
    }
    const QString project = home.filePath("Photos.lvk"), stamp = home.filePath("quit-stamp");
    if (!writeHome(resources, names, project))
        return run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", data);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZIDORAZI_TEST_QUIT_STAMP", stamp);
    // Settled: the quit waits until every picture is made (and grabbed).
    if (settled) {
        env.insert("ZIDORAZI_TEST_QUIT_AFTER_MS", "500");
        env.insert("ZIDORAZI_TEST_SNAPSHOT_DIR", home.filePath("shots"));
    } else {
        env.insert("ZIDORAZI_TEST_QUIT_AFTER_MS", "3000");
    }
    std::vector<std::string> texts;
    for (const QString& e : env.toStringList())
        texts.push_back(e.toStdString());
    std::vector<char*> envp;
    for (std::string& t : texts)
        envp.push_back(t.data());
    envp.push_back(nullptr);
    std::string exeText = exe, projectText = project.toStdString();
    char* argv[] = {exeText.data(), projectText.data(), nullptr};
    const auto started = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    const auto ended = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    // A build without the stamp gives only its start to end.
    QFile stampFile(stamp);
    if (stampFile.open(QIODevice::ReadOnly))
        run.quitToEndMs =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(ended.time_since_epoch()).count()
                   - stampFile.readAll().trimmed().toLongLong());
    run.totalMs = std::chrono::duration<double, std::milli>(ended - started).count();
    run.peakMB = usage.ru_maxrss / 1024;
    run.ok = true;
    return run;
}

void report(const char* what, std::vector<double> values, const char* unit)
{
    if (values.empty()) {
        std::printf("%-58s no run ended well\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-58s %8.0f %s (%.0f-%.0f)\n", what, values[values.size() / 2], unit, values.front(), values.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const char* exe = std::getenv("ZIDO_ZIDORAZI_EXE") ? std::getenv("ZIDO_ZIDORAZI_EXE") : ZIDO_ZIDORAZI_EXE;
    const QString folder = QDir::temp().filePath("zido-bench-quit-photos");
    QDir().mkpath(folder);
    const QString large = folder + "/progressive-444-45mp.jpg", wide = folder + "/progressive-444-44mp.jpg",
                  camera = folder + "/camera-12mp.jpg";
    modeltest::LargeJpegCoding grainy;
    grainy.progressive = grainy.fullChroma = grainy.grain = true;
    modeltest::LargeJpegCoding shaded;
    shaded.progressive = shaded.fullChroma = shaded.shaded = true;
    if ((!QFile::exists(large) && !modeltest::writeLargeJpeg(large.toStdString(), 8256, 5504, grainy))
        || (!QFile::exists(wide) && !modeltest::writeLargeJpeg(wide.toStdString(), 7680, 5760, shaded))
        || (!QFile::exists(camera) && !writeCameraPhoto(camera))) {
        std::fprintf(stderr, "bench_quit: the photos cannot be written into %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("bench_quit: %s, %s\n", exe, bench::loadAverage().c_str());
    std::vector<double> quitLarge, quitCamera, totalLarge, totalCamera, peakLarge, peakTwelve, timeTwelve;
    for (int r = 0; r < rounds; ++r) {
        if (const Run a = runOnce(exe, {large}, false); a.ok) {
            if (a.quitToEndMs >= 0)
                quitLarge.push_back(a.quitToEndMs);
            totalLarge.push_back(a.totalMs);
            peakLarge.push_back(double(a.peakMB));
        }
        if (const Run b = runOnce(exe, {camera}, false); b.ok) {
            if (b.quitToEndMs >= 0)
                quitCamera.push_back(b.quitToEndMs);
            totalCamera.push_back(b.totalMs);
        }
        if (const Run c = runOnce(exe, std::vector<QString>(12, wide), true); c.ok) {
            peakTwelve.push_back(double(c.peakMB));
            timeTwelve.push_back(c.totalMs);
        }
    }
    report("quit to end, a 45 MP progressive 4:4:4 photo being decoded", quitLarge, "ms");
    report("quit to end, a 12 MP photo (reference)", quitCamera, "ms");
    report("start to end, quit 3 s after the window, the 45 MP photo", totalLarge, "ms");
    report("start to end, quit 3 s after the window, the 12 MP photo", totalCamera, "ms");
    report("the 45 MP photo's run: peak resident", peakLarge, "MB");
    report("twelve 44 MP progressive 4:4:4 photos shown: peak resident", peakTwelve, "MB");
    report("twelve 44 MP progressive 4:4:4 photos shown: start to end", timeTwelve, "ms");
    std::printf("after: %s\n", bench::loadAverage().c_str());
    return 0;
}
