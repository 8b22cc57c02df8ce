#pragma once
// Media files for the codec tests, made by the ffmpeg program (run with an
// argument list, never a shell) into one folder per test executable.
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <string>

namespace codecfix {

// Runs ffmpeg with the given arguments; true when it succeeded and wrote `out`.
inline bool ffmpeg(const QStringList& args, const std::string& out)
{
    QStringList all{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all += args;
    all << QString::fromStdString(out);
    QProcess p;
    p.start("ffmpeg", all);
    if (!p.waitForFinished(60000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Samples of the 44 100 Hz stereo WAV tone: left 0.25 x sin(2 pi 440 t), right -0.25.
constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.25;

} // namespace codecfix
