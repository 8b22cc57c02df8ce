// What the real application says when a save, an export or a DVD run ends
// without all it was given: a file it could not write (a limit on file size,
// as some logins and batch systems set, on its process alone) or a song it
// could not read, or not to its end. Each case runs the application in a
// process of its own, driven through its windows, started by the test below it.
#include "JourneyDevProject.h"
#include "JourneyDriver.h"
#include "LogCapture.h"
#include "ProgramRun.h"
#include "SlideshowFixture.h"
#include "TestSupport.h"
#include "testing/OVReadFault.h"

#include <OVCodecs/OVSoundMeasure.h>
#include <OVCoreLib/COVFileManager.h>
#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVOpener.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace journey;

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// Where the application keeps the user's imported files.
QString resourceFolder()
{
    char support[1024] = {};
    COVFileManager::GetApplicationSupportPath(support, sizeof support);
    return QString::fromUtf8(support) + QStringLiteral("/Vozuvad Zidorazi/Resource");
}

// Two photos, a colour slide and a song under them ("music1", a copy in the
// resource folder as an import leaves it), in the project and the library
// the application reads at start; the clip's length is a guess that waits
// for its song's measure when musicAwaitsMeasure.
bool writeProject(JourneyState& s, bool musicAwaitsMeasure = false, const QString& songKind = QString())
{
    s.root = QString::fromStdString(zido::test::makeTempFolder("ends"));
    QStringList photos;
    for (int i = 0; i < 2; ++i) {
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 120, 180, 200));
        const QString path = s.root + QStringLiteral("/photo%1.jpg").arg(i + 1);
        if (!photo.save(path, "JPEG", 90))
            return false;
        photos << path;
    }
    return writeDevProjectWith(s, photos, musicAwaitsMeasure, songKind);
}

QString buttonText(Driver& d, const QPointer<QWidget>& w)
{
    return d.get<QString>([&] {
        auto* button = qobject_cast<QAbstractButton*>(w.data());
        return button ? button->text() : QString();
    });
}

// The end's alert, read and answered.
QString endAlert(Driver& d, int ms)
{
    const QString said = d.alertText(ms);
    std::printf("the alert says: %s\n", said.toUtf8().constData());
    if (!said.isEmpty())
        d.answerAlert(text("LV_C_OK"));
    return said;
}

// The export wizard on the project's show into folder, from its button to
// the alert that ends it.
QString exportInto(Driver& d, const QString& folder)
{
    d.click(QStringLiteral("LVCreateVideoButton"));
    if (!d.find(QStringLiteral("LVExportSettingsPage")))
        return QStringLiteral("(the export wizard did not open)");
    const QPointer<QWidget> where = d.find(QStringLiteral("LVExportFolderButton"));
    d.click(where);
    d.answerFileDialog(folder);
    if (!d.waitFor([&] { return buttonText(d, where) == folder; }, 10000))
        return QStringLiteral("(the folder was not taken)");
    d.click(QStringLiteral("LVExportStartButton"));
    return endAlert(d, 240000);
}

// The DVD wizard writing the project's show as a DVD folder, or as the image
// imageName.iso, into folder; Replace answered when it asks.
QString dvdInto(Driver& d, const QString& folder, const QString& imageName = QString())
{
    d.click(QStringLiteral("LVBurnDVDButton"));
    const QPointer<QWidget> sheet = d.find(QStringLiteral("DVDCreatorSheet"));
    if (!sheet || !d.findIn(sheet, QStringLiteral("DVDMenuCanvas")))
        return QStringLiteral("(the DVD wizard did not open)");
    d.click(d.findIn(sheet, QStringLiteral("DVDNextButton")));
    if (!d.findIn(sheet, QStringLiteral("DVDOutputPage")))
        return QStringLiteral("(Next did not show the output settings)");
    const bool image = !imageName.isEmpty();
    d.click(d.findIn(sheet, image ? QStringLiteral("DVDIsoKindButton") : QStringLiteral("DVDFolderKindButton")));
    const QPointer<QWidget> where =
        d.findIn(sheet, image ? QStringLiteral("DVDIsoPathButton") : QStringLiteral("DVDFolderPathButton"));
    d.click(where);
    d.answerFileDialog(folder);
    if (!d.waitFor([&] { return buttonText(d, where) == folder; }, 10000))
        return QStringLiteral("(the folder was not taken)");
    if (image) {
        const QPointer<QWidget> name = d.findIn(sheet, QStringLiteral("DVDIsoName"));
        d.click(name);
        d.key(name, Qt::Key_A, Qt::ControlModifier);
        d.type(name, imageName);
    }
    d.click(d.findIn(sheet, QStringLiteral("DVDOKButton")));
    if (image && QFile::exists(folder + QStringLiteral("/") + imageName + QStringLiteral(".iso")))
        d.answerAlert(text("LV_C_REPLACE"));
    return endAlert(d, 300000);
}

// The song's format: a case's fourth part ("ogg", "opus"), a WAV without.
QString songKind(const QString& which)
{
    return which.section(QLatin1Char('-'), 3, 3);
}

QString songPath(const QString& which)
{
    const QString kind = songKind(which);
    return resourceFolder() + QStringLiteral("/music1.") + (kind.isEmpty() ? QStringLiteral("wav") : kind);
}

// song-<how>-<end>[-<kind>]: once the project is open with the song in place, the
// song is taken away ("gone"), its reads fail from its middle on as when its
// drive is unplugged ("fails"), or it is cut to half its bytes ("cut"); or
// its reads fail so from the start on, while the start measures it
// ("measured"), also under a clip whose length waits for that measure
// ("unmeasured"); or, under such a clip, the song is whole but shorter than
// the clip and not measured yet ("outrun"); then the export or the DVD
// folder is made. An Ogg Vorbis or Opus song (kind "ogg", "opus") fails
// where its bytes are read, so that the reads of its open fail as well.
void songCase(Driver& d, const QString& which, const QString& out)
{
    const QString how = which.section(QLatin1Char('-'), 1, 1);
    const bool dvd = which.section(QLatin1Char('-'), 2, 2) == QLatin1String("dvd");
    const QString song = songPath(which);
    const qint64 size = QFileInfo(song).size();
    zido::test::LogCapture log;
    if (how == QLatin1String("gone")) {
        ASSERT_TRUE(QFile::remove(song));
    } else if (how == QLatin1String("fails")) {
        OVFailReadsFrom(song.toUtf8().constData(), size / 2);
    } else if (how == QLatin1String("measured") || how == QLatin1String("unmeasured")) {
        OVWaitForSoundMeasures();
        OVSoundMeasure kept;
        EXPECT_FALSE(OVKnownSound(song.toUtf8().constData(), &kept))
            << "a length measured to the failure was kept: "
            << (kept.lengths.empty() ? 0.0 : kept.lengths.begin()->second / 1e7) << " s";
    } else if (how == QLatin1String("cut")) {
        ASSERT_TRUE(QFile::resize(song, size / 2));
    }
    const QString said = dvd ? dvdInto(d, out) : exportInto(d, out);
    OVFailReadsFrom(nullptr, 0);
    OVFailFileReadsFrom(nullptr, 0);
    const QString done = dvd ? text("LV_D_TP_DVD_FOLDER_CREATED") : text("LV_E_TP_EXPROT_SUCCESS").arg(out);
    const bool gone = how == QLatin1String("gone");
    const QString named =
        text(gone ? "LV_E_TP_EXPORT_UNREADABLE_MUSIC" : "LV_E_TP_EXPORT_UNREAD_END_MUSIC").arg(QStringLiteral("music1"));
    // A clip that runs past its song's end while its length is a guess
    // lost nothing the song holds.
    const QString end = how == QLatin1String("outrun") ? done : done + QStringLiteral("\n\n") + named;
    EXPECT_EQ(said.toStdString(), end.toStdString());
    if (!gone) {
        EXPECT_TRUE(log.contains("could not be read to its end", "warning")) << log.all();
    }
}

// What a case of the child does, in the running application, which must
// still be there at its end.
void runCase(Driver& d, const QString& which, const QString& out)
{
    ASSERT_TRUE(d.find(QStringLiteral("LVMainWindow"))) << "the project did not open";
    // The success sheets show the folder on the desktop: not this test's business.
    d.gui([] { OVSetURLOpener([](const QUrl&) { return true; }); });
    const QString tooLarge = QStringLiteral("File too large.");
    if (which == QLatin1String("save")) {
        // A change that makes the document longer, then Save.
        d.menu(QStringLiteral("LV_M_CT_MENU_SLIDESHOW"), QStringLiteral("LV_M_CT_ITEM_ADD_SLIDESHOW"));
        d.menu(QStringLiteral("LV_M_CT_MENU_FILE"), QStringLiteral("LV_M_CT_ITEM_SAVE"));
        const QString said = endAlert(d, 30000);
        EXPECT_TRUE(said.startsWith(QStringLiteral("The project could not be written: "))) << said.toStdString();
        EXPECT_TRUE(said.endsWith(tooLarge)) << said.toStdString();
    } else if (which == QLatin1String("export")) {
        const QString said = exportInto(d, out);
        EXPECT_TRUE(said.startsWith(text("LV_E_TP_EXPORT_FAILED").arg(QString()))) << said.toStdString();
        EXPECT_NE(said.indexOf(QStringLiteral("\nJourney: ")), -1) << said.toStdString();
        EXPECT_TRUE(said.endsWith(tooLarge)) << said.toStdString();
    } else if (which == QLatin1String("image")) {
        const QString said = dvdInto(d, out, QStringLiteral("Journey"));
        EXPECT_EQ(said.toStdString(), (text("LV_D_TP_ISO_CREATE_FAILED") + QStringLiteral("\n\n") + tooLarge).toStdString());
    } else if (which == QLatin1String("dvd")) {
        EXPECT_EQ(dvdInto(d, out).toStdString(), text("LV_D_TP_DVD_FOLDER_CREATED").toStdString());
    } else if (which.startsWith(QLatin1String("song-"))) {
        songCase(d, which, out);
    } else {
        ADD_FAILURE() << "no case " << which.toStdString();
    }
    // Still there, and still answering.
    EXPECT_TRUE(d.find(QStringLiteral("LVMainWindow"), 5000)) << "the main window is gone";
    EXPECT_TRUE(d.get<bool>([] { return true; }));
}

// The application as the child process runs it: in the parent's home (its
// project and library), driven through its windows. Nothing here touches
// SIGXFSZ: ignoring it is the program's own business.
int runChild()
{
    const QByteArray home = qgetenv("ZIDO_ENDS_HOME");
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    const QString which = qEnvironmentVariable("ZIDO_ENDS_CASE");
    const QString out = qEnvironmentVariable("ZIDO_ENDS_OUT");
    if (which.startsWith(QLatin1String("song-measured-")) || which.startsWith(QLatin1String("song-unmeasured-"))) {
        const QString song = songPath(which);
        if (songKind(which).isEmpty())
            OVFailReadsFrom(song.toUtf8().constData(), QFileInfo(song).size() / 2);
        else
            OVFailFileReadsFrom(song.toUtf8().constData(), QFileInfo(song).size() / 2);
    }
    if (which.startsWith(QLatin1String("song-outrun-")))
        OVHoldSoundMeasures(true);
    Driver d;
    d.setArguments({qEnvironmentVariable("ZIDO_ENDS_PROJECT")});
    return runJourney(d, [&] {
        runCase(d, which, out);
        return ::testing::Test::HasFailure() ? 3 : 0;
    });
}

struct Child {
    bool ended = false;  // ended by itself, not by a signal
    bool stoodStill = false; // killed once it had stood still for a minute
    int exitCode = -1;
    QString output;
};

// Runs this program's child test for the case in a process of its own, with
// the file-size limit set on that process alone (0: none).
Child runInChild(const QString& which, const JourneyState& s, const QString& out, rlim_t limit)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZIDO_ENDS_CASE"), which);
    env.insert(QStringLiteral("ZIDO_ENDS_HOME"), qEnvironmentVariable("HOME"));
    env.insert(QStringLiteral("ZIDO_ENDS_PROJECT"), s.projectPath);
    env.insert(QStringLiteral("ZIDO_ENDS_OUT"), out);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (limit > 0)
        child.setChildProcessModifier([limit] {
            struct rlimit fileSize {};
            if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0) {
                fileSize.rlim_cur = limit;
                ::setrlimit(RLIMIT_FSIZE, &fileSize);
            }
        });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EndWarningsChild.Runs")});
    Child result;
    if (!child.waitForStarted(-1))
        return result;
    // As long as it works; one that stood still for a minute is killed, and
    // its output so far tells where.
    result.stoodStill = !zido::test::waitOnProgram(child);
    result.output = QString::fromUtf8(child.readAll());
    std::printf("---- %s ----\n%s\n", which.toUtf8().constData(), result.output.toUtf8().constData());
    result.ended = child.state() == QProcess::NotRunning && child.exitStatus() == QProcess::NormalExit;
    result.exitCode = child.exitCode();
    return result;
}

// The largest file of a DVD folder and all of them together, bytes.
struct DvdSizes {
    uintmax_t largest = 0;
    uintmax_t total = 0;
};

DvdSizes dvdSizes(const QString& folder)
{
    DvdSizes sizes;
    for (const char* sub : {"VIDEO_TS", "AUDIO_TS"})
        for (const QFileInfo& file : QDir(folder + QStringLiteral("/") + QLatin1String(sub)).entryInfoList(QDir::Files)) {
            sizes.largest = std::max<uintmax_t>(sizes.largest, file.size());
            sizes.total += file.size();
        }
    return sizes;
}

bool ranTheCase(const Child& child)
{
    return child.ended && child.exitCode == 0 && child.output.contains(QStringLiteral("[       OK ] EndWarningsChild.Runs"));
}

} // namespace

// The child's part of the tests below; skipped when run on its own.
TEST(EndWarningsChild, Runs)
{
    if (qEnvironmentVariableIsEmpty("ZIDO_ENDS_CASE"))
        GTEST_SKIP() << "run by the tests below in a process of its own";
    EXPECT_EQ(runChild(), 0);
}

// Under a limit on file size each writer fails with the system's reason in
// its alert; the program goes on, the project on disk is the one before, and
// no part of a video or image is left.
TEST(EndWarnings, WritesPastAFileSizeLimitSayFileTooLarge)
{
    struct Case {
        const char* which;
        // The limit, from the project's file and the DVD folder of the same
        // project made without a limit.
        std::function<rlim_t(const std::string& project, const DvdSizes& dvd)> limit;
    };
    const Case cases[] = {
        // A change makes the document longer than the file it replaces.
        {"save", [](const std::string& project, const DvdSizes&) { return rlim_t(project.size()); }},
        {"export", [](const std::string&, const DvdSizes&) { return rlim_t(32 * 1024); }},
        // Above each file the image is made from (the titles' and menus'
        // video, the DVD folder's files) and below the image, which holds
        // them all.
        {"image", [](const std::string&, const DvdSizes& dvd) { return rlim_t(dvd.largest + (dvd.total - dvd.largest) / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        JourneyState s;
        ASSERT_TRUE(writeProject(s));
        const std::string before = zido::test::readFile(s.projectPath.toStdString());
        const QString out = s.root + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(out));
        const QString oldImage = out + QStringLiteral("/Journey.iso");
        const std::string oldImageBytes = "an earlier image";
        DvdSizes dvd;
        if (std::string(c.which) == "image") {
            const QString probe = s.root + QStringLiteral("/probe");
            ASSERT_TRUE(QDir().mkpath(probe));
            ASSERT_TRUE(ranTheCase(runInChild(QStringLiteral("dvd"), s, probe, 0)));
            dvd = dvdSizes(probe);
            ASSERT_GT(dvd.total - dvd.largest, 4 * 2048u) << "the image would not outgrow its largest file";
            ASSERT_TRUE(zido::test::writeFile(oldImage.toStdString(), oldImageBytes));
        }
        const rlim_t limit = c.limit(before, dvd);
        std::printf("%s: a limit of %llu bytes\n", c.which, static_cast<unsigned long long>(limit));
        const Child child = runInChild(QString::fromLatin1(c.which), s, out, limit);
        EXPECT_TRUE(child.ended) << (child.stoodStill ? "the program stood still for a minute and was killed"
                                                      : "the program was ended by a signal");
        EXPECT_TRUE(ranTheCase(child));
        EXPECT_EQ(zido::test::readFile(s.projectPath.toStdString()), before) << "the project on disk changed";
        QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        if (std::string(c.which) == "image") {
            EXPECT_EQ(zido::test::readFile(oldImage.toStdString()), oldImageBytes) << "the earlier image was not kept";
            left.removeOne(QStringLiteral("Journey.iso"));
        }
        EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
    }
}

// A song taken away after it was placed (removed, moved, its drive
// unplugged) plays as silence, and one whose reads fail part-way or that was
// cut short after it was placed is silent from there; the end of the export
// and of the DVD says so and names it, as it names pictures it could not read.
// A song whose reads failed while it was measured is named too: its length
// is not taken from where its reads stopped, also when its clip's length
// still waits for that measure, and also an Ogg Vorbis or Opus song, which
// takes its length from its last page: opened while that cannot be read,
// it ends where its reads stop. Such a clip running past the end of a song
// read whole names nothing.
TEST(EndWarnings, ASongNotReadWholeIsNamedAtTheEnd)
{
    for (const char* which : {"song-gone-export", "song-gone-dvd", "song-fails-export", "song-fails-dvd",
                              "song-cut-export", "song-cut-dvd", "song-measured-export", "song-unmeasured-export",
                              "song-unmeasured-export-ogg", "song-unmeasured-export-opus", "song-outrun-export"}) {
        SCOPED_TRACE(which);
        const QString how = QString::fromLatin1(which).section(QLatin1Char('-'), 1, 1);
        JourneyState s;
        ASSERT_TRUE(writeProject(s, how == QLatin1String("unmeasured") || how == QLatin1String("outrun"),
                                 songKind(QString::fromLatin1(which))));
        if (how == QLatin1String("outrun")) {
            ASSERT_TRUE(modeltest::writeConstantWav(songPath(QString::fromLatin1(which)).toStdString(),
                                                    s.showDuration / 2, 3000));
        }
        const QString out = s.root + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(out));
        const Child child = runInChild(QString::fromLatin1(which), s, out, 0);
        EXPECT_TRUE(ranTheCase(child));
    }
}
