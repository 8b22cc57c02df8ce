// The real-window helper: a real X server of the agreed size, the xcb
// platform, no resource override, and window grabs that read back what was
// painted.
#include "ProgramRun.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(XvfbHelper, RealServerOfTheAgreedSize)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry().size(), QSize(1440, 900));
    EXPECT_EQ(std::getenv("ZIDORAZI_RESOURCES"), nullptr);
    EXPECT_NE(std::getenv("ZIDO_TEST_OUTPUT"), nullptr);
    EXPECT_NE(std::getenv("ZIDO_ZIDORAZI_EXE"), nullptr);
}

TEST(XvfbHelper, GrabbedWindowShowsItsPaint)
{
    QWidget w;
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    w.setPalette(pal);
    w.resize(120, 80);
    w.show();
    QImage shot;
    // The server maps and paints asynchronously: looked at while it works.
    zido::test::waitWhileWorking(
        [&] {
            shot = w.screen()->grabWindow(w.winId()).toImage();
            return !shot.isNull() && shot.pixelColor(60, 40) == QColor(10, 200, 30);
        },
        std::chrono::milliseconds(5000), [] { QApplication::processEvents(QEventLoop::AllEvents, 50); });
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(60, 40), QColor(10, 200, 30));
}
