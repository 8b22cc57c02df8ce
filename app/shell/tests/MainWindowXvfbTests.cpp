// The real application under a real X server: started with a project of 8
// slideshows, it shows the main window at its start size, is grabbed into a
// PNG, quits cleanly when asked and logs no error.
#include "ShellProjectFixture.h"
#include "ShellXvfbRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"

#include <OVCoreLib/COVFileManager.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

namespace {

using shelltest::outputFolder;

// Every line of every log file the run wrote.
QStringList logLines()
{
    QStringList lines;
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Vozuvad Zidorazi/Log";
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(f.readAll()).split('\n');
    }
    return lines;
}

// Runs the application with the snapshot and quit hooks; its exit code, or
// -1 when it did not end normally. The quit comes once the application has
// settled and its windows are grabbed in that state, however long a loaded
// machine takes to get there.
// fileSizeLimit: the limit on the size of any file the program writes
// (ulimit -f), set on the program's process only; 0 leaves it as it is.
int runApplication(const QString& shots, const QStringList& arguments, const QString& open = QString(),
                   rlim_t fileSizeLimit = 0)
{
    const char* exe = std::getenv("ZIDO_ZIDORAZI_EXE");
    if (!exe)
        return -1;
    QDir(shots).removeRecursively();
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZIDORAZI_TEST_SNAPSHOT_DIR", shots);
    env.insert("ZIDORAZI_TEST_QUIT_AFTER_MS", "2500");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("ZIDORAZI_RESOURCES");
    if (!open.isEmpty())
        env.insert("ZIDORAZI_TEST_OPEN", open);
    // Qt's PNG writer loses its row buffer when a write fails, as the
    // window pictures do under a limit on purpose: that leak is not ours.
    if (fileSizeLimit > 0 && env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    if (fileSizeLimit > 0)
        app.setChildProcessModifier([fileSizeLimit] {
            struct rlimit limit {};
            if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
                limit.rlim_cur = fileSizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
    app.start(QString::fromLocal8Bit(exe), arguments);
    if (!zido::test::waitOnProgram(app) || app.exitStatus() != QProcess::NormalExit)
        return -1;
    return app.exitCode();
}

// An error line other than those of a machine without a disc burner, which
// the DVD wizard's burner logs at start-up by design.
bool isUnexpectedError(const QString& line)
{
    return line.contains("[error]") && !line.contains("no Available Burn Devices") &&
           !line.contains("No Available Burner");
}

bool isGrey(QRgb c, int level, int tolerance)
{
    return std::abs(qRed(c) - level) <= tolerance && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

} // namespace

TEST(MainWindowXvfb, StartsWithAProjectAndQuitsCleanly)
{
    const std::string project = zido::test::makeTempFolder("project") + "/Eight Shows.lvk";
    ASSERT_TRUE(shelltest::writeColourProject(project, 8));

    const QString shots = outputFolder(QStringLiteral("MainWindowXvfb"));
    ASSERT_EQ(runApplication(shots, {QString::fromStdString(project)}), 0);

    const QImage shot(QDir(shots).filePath("LVMainWindow.png"));
    ASSERT_FALSE(shot.isNull()) << "no picture of the main window in " << shots.toStdString();
    EXPECT_EQ(shot.size(), QSize(1152, 765));
    // From the bottom: the 270-high editor pane, then the 50-high bar with
    // its gradient from grey 52 down to grey 35, then the explorer.
    const int barTop = shot.height() - 270 - 50;
    const QRgb barHigh = shot.pixel(600, barTop + 4);
    const QRgb barLow = shot.pixel(600, barTop + 45);
    EXPECT_TRUE(isGrey(barHigh, 50, 4)) << std::hex << barHigh;
    EXPECT_TRUE(isGrey(barLow, 37, 4)) << std::hex << barLow;
    EXPECT_GT(qRed(barHigh), qRed(barLow));
    // The explorer's thumbnail list, grey 34, just above its tool bar.
    EXPECT_TRUE(isGrey(shot.pixel(20, barTop - 50), 34, 1)) << std::hex << shot.pixel(20, barTop - 50);

    // The strip shows the last six of the eight tabs at this width; the
    // first shown (tab 3) carries its slideshow's colour as its thumbnail.
    const QRgb thumb = shot.pixel(1 + 25, barTop + 10 + 5 + 17);
    EXPECT_EQ(QColor(thumb).rgb(), shelltest::colourOf(2).rgb()) << std::hex << thumb;

    for (const QString& line : logLines())
        EXPECT_FALSE(isUnexpectedError(line)) << line.toStdString();
}

// Without a document the start-up window comes first; its Quit ends the run
// before the main window is ever shown, and nothing is written.
TEST(MainWindowXvfb, StartWindowQuitEndsTheRun)
{
    const QString shots = outputFolder(QStringLiteral("StartWindowXvfb"));
    ASSERT_EQ(runApplication(shots, {}), 0);

    const QImage shot(QDir(shots).filePath("LVProjectManagerWindow.png"));
    ASSERT_FALSE(shot.isNull()) << "no picture of the start-up window in " << shots.toStdString();
    EXPECT_EQ(shot.size(), QSize(560, 300));
    // The window's grey 0.2 below the recent list, and the bar's gradient.
    EXPECT_TRUE(isGrey(shot.pixel(10, 290), 51, 1)) << std::hex << shot.pixel(10, 290);
    EXPECT_GT(qRed(shot.pixel(5, 4)), qRed(shot.pixel(5, 60)));
    EXPECT_FALSE(QFile::exists(QDir(shots).filePath("LVMainWindow.png")));

    QDirIterator it(qEnvironmentVariable("HOME"), {"*.lvk", "*.LVK"}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    for (const QString& line : logLines())
        EXPECT_FALSE(isUnexpectedError(line)) << line.toStdString();
}

// Under a limit on file size far below what the program writes at start
// (its log, its settings, its library), it starts all the same: the writes
// fail, the project opens, the window shows and the run ends cleanly.
TEST(MainWindowXvfb, StartsUnderATwoKilobyteFileSizeLimit)
{
    const std::string project = zido::test::makeTempFolder("limited") + "/Eight Shows.lvk";
    ASSERT_TRUE(shelltest::writeColourProject(project, 8));
    const std::string bytes = zido::test::readFile(project);
    ASSERT_GT(bytes.size(), 2048u);
    const QString shots = outputFolder(QStringLiteral("MainWindowXvfb-file-size-limit"));
    ASSERT_EQ(runApplication(shots, {QString::fromStdString(project)}, QString(), 2048), 0)
        << "the program did not start and end cleanly under the limit";
    // The pictures are written under the same limit, cut short: that one
    // was begun tells which window came up.
    EXPECT_TRUE(QFile::exists(QDir(shots).filePath("LVMainWindow.png"))) << "the main window did not show";
    EXPECT_FALSE(QFile::exists(QDir(shots).filePath("LVProjectManagerWindow.png"))) << "the project did not open";
    EXPECT_EQ(zido::test::readFile(project), bytes) << "the project was changed";
}

// The About window and the thumbnail chooser, opened in the running
// application over a project, reach the screen and close with the quit.
TEST(MainWindowXvfb, AboutAndThumbnailChooserShow)
{
    const std::string project = zido::test::makeTempFolder("small") + "/Three Shows.lvk";
    ASSERT_TRUE(shelltest::writeColourProject(project, 3));
    struct Case {
        const char* open;
        const char* picture;
        QSize size;
    };
    const Case cases[] = {{"about", "LVAboutWindow.png", QSize(380, 250)},
                          {"thumbnails", "LVThumbnailSelectWindow.png", QSize(640, 420)}};
    for (const Case& c : cases) {
        const QString shots = outputFolder(QStringLiteral("SmallWindowsXvfb-%1").arg(c.open));
        ASSERT_EQ(runApplication(shots, {QString::fromStdString(project)}, c.open), 0) << c.open;
        const QImage shot(QDir(shots).filePath(c.picture));
        ASSERT_FALSE(shot.isNull()) << c.picture;
        EXPECT_EQ(shot.size(), c.size) << c.open;
        // The solid grey 0.2 background in a corner.
        EXPECT_TRUE(isGrey(shot.pixel(3, shot.height() - 3), 51, 1)) << c.open << std::hex << shot.pixel(3, shot.height() - 3);
    }
}

// What killed runs left behind is removed when the program starts: in the
// temporary folder and in the folders it writes into (the default output
// folder, the chosen ISO folder, a recent project's folder). A live
// process's leftovers stay, and so do another machine's. Folders a user
// named like the program's temporary ones stay wherever they are, however
// old; an older version's temporary folder goes from the temporary folder
// once a week old.
TEST(MainWindowXvfb, LeftoversOfKilledRunsGoAtStart)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string host = COVFileManager::HostName() + "-";
    const std::string dead = host + std::to_string(child);
    const std::string live = host + std::to_string(::getpid()); // this test, alive while the program runs
    const std::string elsewhere = "other-" + dead;
    const std::string oldDead = std::to_string(child); // an older version named no machine

    const std::string temp = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")).toStdString();
    const std::string output =
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString() + "/Vozuvad Zidorazi";
    const std::string isoFolder = zido::test::makeTempFolder("iso-out");
    const std::string projectFolder = zido::test::makeTempFolder("projects");
    std::filesystem::create_directories(output);
    {
        QSettings settings(QStringLiteral("Vozuvad Zidorazi"), QStringLiteral("Zidorazi"));
        settings.setValue("lv_outiso_path", QString::fromStdString(isoFolder));
        settings.setValue("RecentDocuments", QStringList{QString::fromStdString(projectFolder + "/Mine.lvk")});
    }
    enum Kind { File, Folder, OwnerOnlyFolder };
    struct Leftover {
        std::string path;
        Kind kind;
        bool removed;
        int ageDays = 0;
    };
    const Leftover leftovers[] = {
        {temp + "/zidorazi-" + dead + "-Ab12Cd", Folder, true},
        {temp + "/zidorazi-" + live + "-Ab12Cd", Folder, false},
        {output + "/.zidorazi-dvd-" + dead + "-Ef34Gh", Folder, true},
        {output + "/.zidorazi-dvd-" + live + "-Ef34Gh", Folder, false},
        {isoFolder + "/.Disc.iso.zidotmp-" + dead + "-Ij56Kl", File, true},
        {isoFolder + "/.Disc.iso.zidotmp-" + live + "-Ij56Kl", File, false},
        {projectFolder + "/.Mine.lvk.zidotmp-" + dead + "-Mn78Op", File, true},
        {projectFolder + "/.Mine.lvk.zidotmp-" + live + "-Mn78Op", File, false},
        {output + "/.zidorazi-dvd-" + elsewhere + "-Ef34Gh", Folder, false},
        {projectFolder + "/.Mine.lvk.zidotmp-" + elsewhere + "-Mn78Op", File, false},
        // An older version's temporary folder, a week old, where it made them.
        {temp + "/zidorazi-" + oldDead + "-Qr90St", OwnerOnlyFolder, true, 8},
        // The user's own, however old and wherever they are.
        {projectFolder + "/zidorazi-2024-photos", Folder, false, 9},
        {projectFolder + "/zidorazi-2023-backup", OwnerOnlyFolder, false, 9},
        {projectFolder + "/zidorazi-1999-family", Folder, false, 9},
        {isoFolder + "/zidorazi-2024-photos", Folder, false, 9},
        {isoFolder + "/zidorazi-2023-backup", Folder, false, 9},
        {output + "/zidorazi-2024-photos", Folder, false, 9},
        {output + "/zidorazi-2023-backup", OwnerOnlyFolder, false, 9},
        {temp + "/zidorazi-2024-photos", Folder, false, 9},
        {temp + "/zidorazi-2023-backup", OwnerOnlyFolder, false, 9},
        {projectFolder + "/zidorazi-" + oldDead + "-Uv12Wx", File, false, 9}, // named like an old temporary one
    };
    for (const Leftover& l : leftovers) {
        if (l.kind == File) {
            ASSERT_TRUE(zido::test::writeFile(l.path, "half an image"));
        } else {
            ASSERT_TRUE(std::filesystem::create_directories(l.path + "/run-x"));
            ASSERT_TRUE(zido::test::writeFile(l.path + "/run-x/zor0.mpg", "a converted title"));
            ASSERT_TRUE(zido::test::writeFile(l.path + "/photo.jpg", "a photo"));
            ASSERT_EQ(::chmod(l.path.c_str(), l.kind == OwnerOnlyFolder ? 0700 : 0755), 0);
        }
        const time_t then = ::time(nullptr) - l.ageDays * 24 * 3600;
        const struct timespec times[2] = {{then, 0}, {then, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, l.path.c_str(), times, 0), 0) << l.path;
    }

    ASSERT_EQ(runApplication(outputFolder(QStringLiteral("LeftoversXvfb")), {}), 0);
    for (const Leftover& l : leftovers)
        EXPECT_EQ(std::filesystem::exists(l.path), !l.removed) << l.path;
    EXPECT_TRUE(std::filesystem::exists(projectFolder + "/zidorazi-2024-photos/photo.jpg"));
    for (const Leftover& l : leftovers)
        std::filesystem::remove_all(l.path);
}

// No start removes a copy in the resource folder, whatever the library file
// says: missing, cut short, with an entry or a layout this version cannot
// read, or written back by a second instance that never saw the newest
// import. Two starts of the application each. A start writes the library
// only when it changed it (an entry it could not take is dropped), keeping
// aside first what this version cannot read; otherwise the file stays as it
// was.
TEST(MainWindowXvfb, NoStartRemovesACopyWhateverTheLibrary)
{
    const std::string project = zido::test::makeTempFolder("library-project") + "/One Show.lvk";
    ASSERT_TRUE(shelltest::writeColourProject(project, 1));
    const std::string res = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Vozuvad Zidorazi/Resource";
    auto entry = [](const char* name, const std::string& before = {}) {
        return "<Resource id=\"" + std::string(name) + "\" c_id=\"9\" type=\"pic\">" + before
               + "<ResourceContext name=\"" + name + "\" path=\"" + name + ".jpg\"/></Resource>";
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\">";
    const std::string category = "<Category id=\"9\" name=\"Trip\" group_index=\"3\"/>";
    const std::string whole = head + entry("a") + entry("b") + entry("c") + category + "</VozudodivResource>\n";
    std::string laterVersion = whole;
    laterVersion.replace(laterVersion.find("version=\"2.0\""), 13, "version=\"3.0\"");
    const struct {
        const char* what;
        std::string library; // empty: none
        bool written;        // the original kept aside first
    } cases[] = {
        {"missing", "", false},
        {"cut short", whole.substr(0, whole.find(entry("b")) + 40), true},
        {"an element before an entry's context",
         head + entry("a") + entry("b", "<Tags/>") + entry("c") + category + "</VozudodivResource>\n", true},
        {"entries wrapped in an unknown element",
         head + "<Shelf>" + entry("a") + entry("b") + entry("c") + "</Shelf>" + category + "</VozudodivResource>\n", false},
        {"version 3.0", laterVersion, false},
        // Another instance, started before b and c were imported, quit last.
        {"written back by a second instance", head + entry("a") + category + "</VozudodivResource>\n", false},
    };
    const char* copies[] = {"a.jpg", "b.jpg", "c.jpg", "orphan.jpg"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(res);
        std::filesystem::create_directories(res);
        for (const char* name : copies) {
            QImage photo(32, 24, QImage::Format_RGB32);
            photo.fill(QColor(40, 90, 160));
            ASSERT_TRUE(photo.save(QString::fromStdString(res + "/" + name), "JPEG"));
        }
        if (!c.library.empty()) {
            ASSERT_TRUE(zido::test::writeFile(res + "/lvResourceConfig.xml", c.library));
        }
        for (int start = 0; start < 2; ++start) {
            ASSERT_EQ(runApplication(outputFolder(QStringLiteral("LibraryXvfb")), {QString::fromStdString(project)}),
                      0);
            for (const char* name : copies)
                EXPECT_TRUE(std::filesystem::exists(res + "/" + name)) << "after start " << start + 1 << ": " << name;
        }
        EXPECT_EQ(std::filesystem::exists(res + "/lvResourceConfig (damaged).xml"), c.written);
        if (c.written) {
            EXPECT_EQ(zido::test::readFile(res + "/lvResourceConfig (damaged).xml"), c.library);
        } else {
            EXPECT_EQ(std::filesystem::exists(res + "/lvResourceConfig.xml"), !c.library.empty());
            EXPECT_EQ(zido::test::readFile(res + "/lvResourceConfig.xml"), c.library);
        }
        EXPECT_FALSE(std::filesystem::exists(res + "/lvResourceConfig (damaged 2).xml"));
    }
}
