// The installed layout: the build installed into a temporary DESTDIR under
// the prefix /usr, then the installed executable started once without
// ZIDORAZI_RESOURCES. It must find its resources and libraries there.
#include "ProgramRun.h"
#include "TestSupport.h"
#include "WaitOnProgress.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers only need
// to test isEmpty().
QString env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

// Reads each file directly in the log folder, whichever run wrote it. A missing folder gives an
// empty list and a file that cannot be opened is skipped.
QStringList logLines()
{
    QStringList lines;
    QDirIterator it(env("XDG_DATA_HOME") + "/Vozuvad Zidorazi/Log", QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(f.readAll()).split('\n');
    }
    return lines;
}

// Runs a distribution validator over an installed file; empty when the tool is not installed.
struct Validation {
    bool ran = false;
    int exitCode = -1;
    QString output;
};

Validation validate(const QString& tool, const QStringList& arguments)
{
    Validation result;
    // Without the tool, ran stays false and the caller skips its checks instead of failing.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return result;
    const zido::test::ProgramRun run = zido::test::runProgram(tool, arguments);
    // ran follows whether the tool ended, not whether it approved the file: a non-zero exit still
    // counts as run, and the caller judges exitCode.
    result.ran = run.ended;
    result.exitCode = run.exitCode;
    result.output = QString::fromUtf8(run.output);
    return result;
}

} // namespace

TEST(InstallXvfb, InstalledCopyStartsAndQuits)
{
    const QString cmake = env("ZIDO_CMAKE");
    const QString build = env("ZIDO_BUILD_DIR");
    ASSERT_FALSE(cmake.isEmpty());
    ASSERT_FALSE(build.isEmpty());
    const QString root = QString::fromStdString(zido::test::makeTempFolder("destdir"));

    QProcess install;
    QProcessEnvironment installEnv = QProcessEnvironment::systemEnvironment();
    // DESTDIR goes in front of the prefix, so bin/Zidorazi lands in root/usr/bin while the install
    // itself still works with /usr.
    installEnv.insert("DESTDIR", root);
    install.setProcessEnvironment(installEnv);
    // Merging puts the error output into readAll() too, so a failed install shows its reason in
    // the assertion below.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(cmake, {"--install", build, "--prefix", "/usr"});
    ASSERT_TRUE(zido::test::waitOnProgram(install, zido::test::kProgramStall,
                                          [&] { return zido::test::bytesUnder(root.toStdString()); }));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString usr = root + "/usr";
    // EXPECT rather than ASSERT, so one run names every missing file.
    for (const char* file : {"bin/Zidorazi", "lib/libOVCoreLib.so", "lib/libWidgetta.so",
                             "share/zidorazi/Zidorazi/Localizable.strings",
                             "share/applications/org.example.VozuvadZidorazi.desktop",
                             "share/metainfo/org.example.VozuvadZidorazi.metainfo.xml",
                             "share/mime/packages/zidorazi.xml", "share/icons/hicolor/256x256/apps/zidorazi.png",
                             "share/icons/hicolor/48x48/mimetypes/application-x-zidorazi-project.png"})
        EXPECT_TRUE(QFileInfo(usr + "/" + file).isFile()) << file;
    QFile desktop(usr + "/share/applications/org.example.VozuvadZidorazi.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    // The newlines on both sides pin the whole line: an Exec with a path before the name, or with
    // further arguments, does not match.
    EXPECT_TRUE(entry.contains("\nExec=Zidorazi %F\n"));
    EXPECT_TRUE(entry.contains("MimeType=application/x-zidorazi-project;"));
    // Menus list the program once: exactly one main category.
    const Validation entryCheck = validate("desktop-file-validate", {desktop.fileName()});
    if (entryCheck.ran) {
        EXPECT_EQ(entryCheck.exitCode, 0) << entryCheck.output.toStdString();
        // The text is searched as well, because a validator can print a remark and still exit with
        // 0.
        EXPECT_FALSE(entryCheck.output.contains("more than one main category")) << entryCheck.output.toStdString();
    }
    // Software centres read the metainfo: release dates and the content rating.
    const Validation metaCheck =
        validate("appstreamcli", {"validate", "--no-net", usr + "/share/metainfo/org.example.VozuvadZidorazi.metainfo.xml"});
    // --no-net keeps the result independent of whether the machine can reach the network.
    if (metaCheck.ran) {
        EXPECT_EQ(metaCheck.exitCode, 0) << metaCheck.output.toStdString();
        EXPECT_FALSE(metaCheck.output.contains("content-rating-missing")) << metaCheck.output.toStdString();
    }
    QFile mime(usr + "/share/mime/packages/zidorazi.xml");
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QString types = QString::fromUtf8(mime.readAll());
    EXPECT_TRUE(types.contains("pattern=\"*.lvk\"") && types.contains("pattern=\"*.LVK\""));

    // Every library of ours comes from the installed lib/, not the build.
    const QString exe = usr + "/bin/Zidorazi";
    const zido::test::ProgramRun ldd = zido::test::runProgram("ldd", {exe});
    ASSERT_TRUE(ldd.succeeded) << ldd.output.toStdString();
    const QString libraries = QString::fromLocal8Bit(ldd.output);
    // A build path here would mean that the loader still resolves a library from the build tree,
    // which would hide a broken install.
    EXPECT_FALSE(libraries.contains(build)) << libraries.toStdString();
    // The ".." has to stay in the expected text: the loader replaces $ORIGIN with the executable's
    // folder and prints the rest of the run path as it stands, so usr/lib/libOVCoreLib.so would
    // not match.
    EXPECT_TRUE(libraries.contains(usr + "/bin/../lib/libOVCoreLib.so")) << libraries.toStdString();
    // ldd can succeed while listing a library as not found, so its exit code is not enough.
    EXPECT_FALSE(libraries.contains("not found")) << libraries.toStdString();

    QProcess app;
    QProcessEnvironment appEnv = QProcessEnvironment::systemEnvironment();
    appEnv.insert("ZIDORAZI_TEST_QUIT_AFTER_MS", "1500");
    appEnv.insert("QT_QPA_PLATFORM", "xcb");
    // The environment is copied from the test's own, so a value set there would otherwise reach
    // the program and stand in for its own search.
    appEnv.remove("ZIDORAZI_RESOURCES");
    app.setProcessEnvironment(appEnv);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(exe, {});
    ASSERT_TRUE(zido::test::waitOnProgram(app));
    // An exit code means something only after a normal exit, so a crash is checked for separately.
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    // Read only after the process has ended, so that lines logged while quitting are included.
    const QStringList lines = logLines();
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("[error]")) << line.toStdString();
}
