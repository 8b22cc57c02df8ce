// Quitting while thumbnails and pictures ahead are still being made: the
// workers end before what they use goes, every time.
#include "ProgramRun.h"
#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

TEST(ThumbnailQuit, QuitWithThreeHundredPendingNeverCrashes)
{
    const std::string folder = zido::test::makeTempFolder("quit-pictures");
    // 30 pictures under ten names each: 300 files to thumbnail.
    for (int i = 0; i < 30; ++i) {
        QImage picture(640, 480, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 640, 480);
        gradient.setColorAt(0, QColor::fromHsv(i * 12, 200, 255));
        gradient.setColorAt(1, QColor::fromHsv((i * 12 + 180) % 360, 255, 80));
        painter.fillRect(picture.rect(), gradient);
        for (int k = 0; k < 200; ++k)
            painter.fillRect((k * 37 + i) % 640, (k * 53) % 480, 40, 30, QColor::fromHsv((k * 7) % 360, 255, 255));
        painter.end();
        const std::string first = folder + "/p" + std::to_string(i) + "-0.jpg";
        ASSERT_TRUE(picture.save(QString::fromStdString(first), "JPEG", 90));
        for (int n = 1; n < 10; ++n)
            ASSERT_EQ(::link(first.c_str(), (folder + "/p" + std::to_string(i) + "-" + std::to_string(n) + ".jpg").c_str()), 0);
    }
    ASSERT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 300);

    // Twenty quits under the sanitizers (scripts/sanitize), where a worker
    // outliving the application is caught at once; five in a plain build.
#if defined(__SANITIZE_ADDRESS__)
    const int runs = 20;
#else
    const int runs = 5;
#endif
    const std::string caches = zido::test::makeTempFolder("quit-caches");
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An empty cache each time, so every run decodes and writes.
        env.insert("XDG_CACHE_HOME", QString::fromStdString(caches + "/" + std::to_string(run)));
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        probe.start(QStringLiteral(ZIDO_QUIT_PROBE), {QString::fromStdString(folder)});
        ASSERT_TRUE(zido::test::waitOnProgram(probe));
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(probe.exitCode(), 0);
    }
}
