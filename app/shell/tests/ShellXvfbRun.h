#pragma once
// What the shell's tests of the real program under Xvfb share: where a run
// keeps its pictures, and the program's environment.
#include <QDir>
#include <QProcessEnvironment>
#include <QString>

#include <cstdlib>

namespace shelltest {

// A folder of the test's output (ZIDO_TEST_OUTPUT, else test-output) for name.
inline QString outputFolder(const QString& name)
{
    const char* out = std::getenv("ZIDO_TEST_OUTPUT");
    return QDir(out ? QString::fromLocal8Bit(out) : QStringLiteral("test-output")).filePath(name);
}

// The program on the X server, with its own resources beside it.
inline QProcessEnvironment applicationEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("ZIDORAZI_RESOURCES");
    return env;
}

} // namespace shelltest
