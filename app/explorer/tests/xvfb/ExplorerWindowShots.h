#pragma once
// Screenshots of real windows for the explorer's xvfb tests.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace explorershots {

inline QString outputFolder()
{
    const char* env = std::getenv("ZIDO_TEST_OUTPUT");
    const QString folder = env ? QString::fromLocal8Bit(env) : QStringLiteral("test-output");
    QDir().mkpath(folder);
    return folder;
}

inline void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The screen area of the window (with what stands over it).
inline bool shoot(QWidget* window, const QString& name)
{
    settle(250);
    const QRect r = window->frameGeometry().adjusted(-2, -2, 2, 2);
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(outputFolder() + "/" + name + ".png");
}

} // namespace explorershots
