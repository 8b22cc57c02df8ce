// The application as a person starts and quits it, each run a fresh process
// of the real program with its own HOME, XDG folders and an empty thumbnail
// cache. Run it under an X server: cmake/zido-xvfb-run build/bin/bench_quit
//   quit   - a project whose one photo is 45 megapixels, progressive, colour
//            at full size, grainy (every decode of it takes seconds): Ctrl+Q
//            once the program's log says the photo's decode began, while it
//            has not ended; the time from the keys to the end of the process,
//            and whether the log then says the quit stopped that decode.
//            Against the same with a 12-megapixel photo, quit once its
//            thumbnails are in the cache (nothing of it decoding).
//   twelve - twelve 44-megapixel progressive photos of full-size colour in
//            the open project and under My Pictures, quit once every picture
//            is made: the process's peak resident memory, the time taken and
//            how many of the photos the program's log shows decoded.
// Usage: bench_quit [rounds]   (3 by default; median, minimum and maximum)
// The program it starts can be another build's: ZIDO_ZIDORAZI_EXE=<path>.
#include "BenchLoad.h"
#include "LargePhotos.h"
#include "QuitDuringDecode.h"

#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshowManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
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

// The library file (category "Photos", or with shown every photo under My
// Pictures, the category the explorer shows at start) and a project of one
// slideshow showing every photo of the resource folder, by their names.
bool writeHome(const QString& resources, const QStringList& names, const QString& project, bool shown)
{
    const QByteArray category = shown ? "1" : "9";
    QByteArray library = "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\">";
    CLVRcLibrary inMemory;
    CLVSlideshowManager manager;
    manager.setResourceLibrary(&inMemory);
    auto* show = new CLVSlideshow;
    show->setRcLibrar(&inMemory);
    show->setName("Photos");
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray id = "photo" + QByteArray::number(i);
        library += "<Resource id=\"" + id + "\" c_id=\"" + category + "\" type=\"pic\"><ResourceContext name=\"" + id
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
    if (!shown)
        library += "<Category id=\"9\" name=\"Photos\" group_index=\"3\"/>";
    library += "</VozudodivResource>\n";
    manager.addSlideshow(show);
    return writeFile(resources + "/lvResourceConfig.xml", library)
           && manager.saveToXml(project.toUtf8().constData());
}

// A fresh home: `photos` copied into its resource folder, in the library and
// on a project of one slideshow; the program's environment in it.
struct Home {
    QTemporaryDir dir;
    QString data, cache, project;
    QProcessEnvironment env;

    bool make(const std::vector<QString>& photos, bool shown = false)
    {
        if (!dir.isValid())
            return false;
        data = dir.filePath("data");
        cache = dir.filePath("cache");
        const QString resources = data + "/Vozuvad Zidorazi/Resource";
        QDir().mkpath(resources);
        QStringList names;
        for (size_t i = 0; i < photos.size(); ++i) {
            names << QString("photo%1.jpg").arg(i);
            if (!QFile::copy(photos[i], QDir(resources).filePath(names.back())))
                return false;
        }
        project = dir.filePath("Photos.lvk");
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", data);
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_CACHE_HOME", cache);
        env.insert("XDG_RUNTIME_DIR", dir.path());
        return writeHome(resources, names, project, shown);
    }

    bool thumbnailsMade() const
    {
        QDirIterator it(cache + "/thumbnails", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    }
};

struct QuitFigures {
    bool ok = false;
    bool underWay = false; // a decode of the photo began, had not ended at the keys, and was stopped
    double keyToEndMs = 0;
    double totalMs = 0; // from the start to the end
};

// Ctrl+Q while the photo's decode is under way, as the program's log shows it.
QuitFigures quitDuringDecode(const QString& exe, const QString& photo)
{
    QuitFigures figures;
    Home home;
    if (!home.make({photo}))
        return figures;
    QProcess program;
    program.setProcessEnvironment(home.env);
    QElapsedTimer clock;
    clock.start();
    const quittest::QuitRun run =
        quittest::quitDuringDecode(program, exe, {home.project}, home.data, QStringLiteral("photo0.jpg"));
    if (!run.failure.empty()) {
        std::fprintf(stderr, "bench_quit: %s\n", run.failure.c_str());
        return figures;
    }
    figures.ok = run.normalExit && run.exitCode == 0;
    figures.underWay = run.decodeUnderWayAtQuit();
    figures.keyToEndMs = double(run.keyToEndMs);
    figures.totalMs = double(clock.elapsed());
    return figures;
}

// Ctrl+Q once the photo's thumbnails are in the cache: nothing of it decoding.
QuitFigures quitWhenMade(const QString& exe, const QString& photo)
{
    QuitFigures figures;
    Home home;
    if (!home.make({photo}))
        return figures;
    QProcess program;
    program.setProcessEnvironment(home.env);
    QElapsedTimer clock;
    clock.start();
    program.start(exe, {home.project});
    if (!program.waitForStarted(60000))
        return figures;
    while (program.state() != QProcess::NotRunning && !home.thumbnailsMade())
        program.waitForFinished(10);
    if (!quittest::pressCtrlQWhenFocused(program.processId(), program))
        return figures;
    const qint64 pressed = clock.elapsed();
    if (!program.waitForFinished(600000))
        return figures;
    figures.keyToEndMs = double(clock.elapsed() - pressed);
    figures.totalMs = double(clock.elapsed());
    figures.ok = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    return figures;
}

struct Run {
    bool ok = false;
    double totalMs = 0; // from the start to the end
    long peakMB = 0;    // the process's peak resident size
    int decoded = 0;    // photos whose decode ended, as the program's log says
};

// Starts the program offscreen on the project of `photos`, quits once every
// picture is made, and waits for it to end.
Run runSettled(const char* exe, const std::vector<QString>& photos)
{
    Run run;
    Home home;
    if (!home.make(photos, true))
        return run;
    QProcessEnvironment env = home.env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The quit waits until every picture is made (and grabbed).
    env.insert("ZIDORAZI_TEST_QUIT_AFTER_MS", "500");
    env.insert("ZIDORAZI_TEST_SNAPSHOT_DIR", home.dir.filePath("shots"));
    std::vector<std::string> texts;
    for (const QString& e : env.toStringList())
        texts.push_back(e.toStdString());
    std::vector<char*> envp;
    for (std::string& t : texts)
        envp.push_back(t.data());
    envp.push_back(nullptr);
    std::string exeText = exe, projectText = home.project.toStdString();
    char* argv[] = {exeText.data(), projectText.data(), nullptr};
    quittest::RunLog log(quittest::logFolder(home.data)); // what the run writes to it
    const auto started = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    run.peakMB = usage.ru_maxrss / 1024;
    const QByteArray written = log.written();
    for (size_t i = 0; i < photos.size(); ++i)
        run.decoded += quittest::decodesIn(written, QString("photo%1.jpg").arg(i)).ended > 0 ? 1 : 0;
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
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_quit: no X server; run it as cmake/zido-xvfb-run build/bin/bench_quit\n");
        return 1;
    }
    std::printf("bench_quit: %s, %s\n", exe, bench::loadAverage().c_str());
    std::vector<double> quitLarge, quitCamera, totalLarge, totalCamera, peakTwelve, timeTwelve, madeTwelve;
    int underWay = 0, largeRuns = 0;
    for (int r = 0; r < rounds; ++r) {
        if (const QuitFigures a = quitDuringDecode(QString::fromLocal8Bit(exe), large); a.ok) {
            ++largeRuns;
            underWay += a.underWay ? 1 : 0;
            // Only a quit proven to fall inside the decode counts.
            if (a.underWay) {
                quitLarge.push_back(a.keyToEndMs);
                totalLarge.push_back(a.totalMs);
            }
        }
        if (const QuitFigures b = quitWhenMade(QString::fromLocal8Bit(exe), camera); b.ok) {
            quitCamera.push_back(b.keyToEndMs);
            totalCamera.push_back(b.totalMs);
        }
        if (const Run c = runSettled(exe, std::vector<QString>(12, wide)); c.ok) {
            peakTwelve.push_back(double(c.peakMB));
            timeTwelve.push_back(c.totalMs);
            madeTwelve.push_back(c.decoded);
        }
    }
    std::printf("the 45 MP photo's decode under way at Ctrl+Q and stopped by it: %d of %d runs (%d rounds)\n",
                underWay, largeRuns, rounds);
    report("Ctrl+Q to end, the 45 MP progressive 4:4:4 photo decoding", quitLarge, "ms");
    report("Ctrl+Q to end, a 12 MP photo's thumbnails made (reference)", quitCamera, "ms");
    report("start to end, the 45 MP photo", totalLarge, "ms");
    report("start to end, the 12 MP photo", totalCamera, "ms");
    report("twelve 44 MP progressive 4:4:4 photos shown: peak resident", peakTwelve, "MB");
    report("twelve 44 MP progressive 4:4:4 photos shown: start to end", timeTwelve, "ms");
    report("twelve 44 MP progressive 4:4:4 photos shown: photos decoded", madeTwelve, "");
    std::printf("after: %s\n", bench::loadAverage().c_str());
    return 0;
}
