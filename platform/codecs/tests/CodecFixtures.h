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

// A VBR MP3 without a Xing header, 2 s of noise then silence to 12 s: the
// container guesses its length from the loud start (about 4.5 s) while its
// sound lasts 12 s.
inline bool vbrWithoutHeader(const std::string& out)
{
    return ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=12:a=0.5:c=white:r=44100:seed=11", "-af",
                   "volume=enable='gt(t,2)':volume=0", "-c:a", "libmp3lame", "-q:a", "0", "-write_xing", "0"},
                  out);
}

// Samples of the 44 100 Hz stereo WAV tone: left 0.25 x sin(2 pi 440 t), right -0.25.
constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.25;

} // namespace codecfix
