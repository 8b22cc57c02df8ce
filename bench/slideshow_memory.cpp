// Peak resident memory of pulling a 100-picture slideshow of 12-megapixel
// JPEGs with the default picture budget; and the memory a project of 5 000
// slides (500 of them colour slides) takes on load over an empty one.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "CLVSlideshowManager.h"

#include "BenchPhotoShow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Current resident size, which can fall again, unlike the peak that getrusage gives. The second
// field of statm counts resident pages, so 2560 pages of 4096 bytes give 2560 * 4 = 10240 KB. If
// the file cannot be read the result is 0.
long residentKB()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void writeProject(const std::string& path, int slides, int everyColour)
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\"?>\n<LVProjector version=\"2.0\"><Slideshow name=\"Big\">";
    for (int i = 0; i < slides; ++i) {
        // Testing everyColour first keeps a 0 from reaching the modulo. With 5000 slides and 10,
        // the indexes 0, 10, ... 4990 become colour slides, which makes 500.
        if (everyColour > 0 && i % everyColour == 0)
            out << "<Slide resource_id=\"lv_color_resource_id\" type=\"color\" keep_time=\"3000\" lv_color_r_lab=\"0.5\" "
                   "lv_color_g_lab=\"0.2\" lv_color_b_lab=\"0.1\" lv_color_a_lab=\"1\"/>";
        else
            out << "<Slide resource_id=\"photo0\" type=\"pic\" keep_time=\"3000\" transitionID=\"1001\" TSKeepTime=\"1000\"/>";
    }
    out << "</Slideshow></LVProjector>\n";
}

long loadGrowthKB(CLVRcLibrary& lib, const std::string& path)
{
    const long before = residentKB();
    CLVSlideshowManager project;
    project.setResourceLibrary(&lib);
    project.loadOfXml(path.c_str());
    // Read while project is still alive, since its destructor runs only after the return value is
    // computed; the growth therefore includes the loaded slides.
    return residentKB() - before;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    CLVRcLibrary lib;
    CLVSlideshow show;
    bench::addPhotoResources(lib, dir.path(), 100, 1);
    bench::addPhotoSlides(show, 100);
    show.setRcLibrar(&lib);

    const std::string empty = dir.path().toStdString() + "/empty.lvk";
    const std::string big = dir.path().toStdString() + "/big.lvk";
    writeProject(empty, 0, 0);
    writeProject(big, 5000, 10);
    loadGrowthKB(lib, empty); // first use of the parser and the model
    const long emptyKB = loadGrowthKB(lib, empty);
    const long bigKB = loadGrowthKB(lib, big);
    // Taking off the empty project's growth leaves the cost of the slides; the division drops any
    // part of a megabyte.
    std::printf("project load: 5000 slides (500 colour slides) take %ld MB more than an empty project\n",
                (bigKB - emptyKB) / 1024);

    // Frames are pulled only after the load figures are taken, so pictures decoded here cannot
    // count towards them.
    const auto t0 = std::chrono::steady_clock::now();
    show.StartDecoder();
    int frames = 0;
    while (show.GetNextVideoFrame())
        ++frames;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    struct rusage ru;
    // ru_maxrss is the highest value over the whole process, in KB on Linux, so the project loads
    // above count towards it too.
    getrusage(RUSAGE_SELF, &ru);
    std::printf("slideshow memory: 100 pictures, %d frames in %.1f s, peak memory %ld MB\n", frames, s, ru.ru_maxrss / 1024);
    return 0;
}
