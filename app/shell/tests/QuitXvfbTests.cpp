// The real application's quit under a real X server: Ctrl+Q while the
// program decodes a photo of the open project whose every decode takes
// seconds (45 megapixels, progressive, colour at full size) ends the process
// at once, and a start right after the quit opens its window.
#include "LargePhotos.h"
#include "ProgramRun.h"
#include "QuitDuringDecode.h"
#include "ShellProjectFixture.h"
#include "ShellXvfbRun.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using shelltest::applicationEnvironment;
using shelltest::outputFolder;

TEST(QuitXvfb, AQuitEndsTheProcessAtOnceAndAStartRightAfterOpensItsWindow)
{
    const char* exe = std::getenv("ZIDO_ZIDORAZI_EXE");
    ASSERT_NE(exe, nullptr);
    // The photo in the library, in the category it was imported into, and
    // on the project's one slide.
    const std::string resources = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Vozuvad Zidorazi/Resource";
    std::filesystem::create_directories(resources);
    // The other starts of this program find the library as they left it.
    struct Clear {
        std::string folder;
        ~Clear() { std::filesystem::remove_all(folder); }
    } clear{resources};
    const std::string photo = resources + "/big.jpg";
    modeltest::LargeJpegCoding coding;
    coding.progressive = coding.fullChroma = coding.grain = true;
    ASSERT_TRUE(modeltest::writeLargeJpeg(photo, 8256, 5504, coding));
    ASSERT_TRUE(zido::test::writeFile(
        resources + "/lvResourceConfig.xml",
        "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\"><Resource id=\"big\" c_id=\"9\" type=\"pic\">"
        "<ResourceContext name=\"big\" path=\"big.jpg\"/></Resource><Category id=\"9\" name=\"Trip\" "
        "group_index=\"3\"/></VozudodivResource>\n"));
    const std::string project = zido::test::makeTempFolder("quit-project") + "/Large Photo.lvk";
    ASSERT_TRUE(shelltest::writePhotoProject(project, photo, "big", "Large photo", 4000));

    // A cache the photo's thumbnails are not in yet, so the start decodes it;
    // Ctrl+Q once the program's log says that decode began and before it ends.
    QProcess first;
    QProcessEnvironment env = applicationEnvironment();
    const QString cache = QString::fromStdString(zido::test::makeTempFolder("quit-cache"));
    ASSERT_FALSE(QDir(cache).exists(QStringLiteral("thumbnails")));
    env.insert("XDG_CACHE_HOME", cache);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check that ends a sanitizer build's process first reads the
    // debug data of every library it has loaded (seconds, tens of them on a
    // busy machine): the process timed here ends without it. The second
    // start below keeps it, as do the model's tests of a quit mid-decode.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') + "detect_leaks=0");
#endif
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    // The user starts it again right after the quit, while it ends.
    const QString shots = outputFolder(QStringLiteral("QuitXvfb-second-start"));
    QDir(shots).removeRecursively();
    QProcess second;
    QProcessEnvironment secondEnv = applicationEnvironment();
    secondEnv.insert("ZIDORAZI_TEST_SNAPSHOT_DIR", shots);
    secondEnv.insert("ZIDORAZI_TEST_QUIT_AFTER_MS", "500");
    second.setProcessEnvironment(secondEnv);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    const quittest::QuitRun quit = quittest::quitDuringDecode(
        first, QString::fromLocal8Bit(exe), {QString::fromStdString(project)}, env.value("XDG_DATA_HOME"),
        QStringLiteral("big.jpg"), [&] { second.start(QString::fromLocal8Bit(exe), {}); });
    ASSERT_EQ(quit.failure, "");
    EXPECT_TRUE(quit.atQuit.underWay()) << "no decode of the photo was under way at the quit: began "
                                        << quit.atQuit.began << ", ended " << quit.atQuit.ended;
    EXPECT_GE(quit.atEnd.stopped, 1) << "the quit stopped no decode of the photo midway";
    std::printf("the process ended %lld ms after Ctrl+Q, a decode of the photo under way\n", quit.keyToEndMs);
    EXPECT_TRUE(quit.normalExit);
    EXPECT_EQ(quit.exitCode, 0);
    // Under the sanitizers every step runs a few times slower: a quit that
    // still waits on a decode takes tens of seconds there too.
#if defined(__SANITIZE_ADDRESS__)
    const long long bound = 6000;
#else
    const long long bound = 2000;
#endif
    EXPECT_LT(quit.keyToEndMs, bound);

    ASSERT_TRUE(zido::test::waitOnProgram(second)) << "the start after the quit stood still without ending";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QDir(shots).filePath("LVProjectManagerWindow.png")))
        << "the second start opened no window";
}
