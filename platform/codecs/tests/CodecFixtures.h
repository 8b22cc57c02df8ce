#pragma once
// Media files for the codec tests, made by the ffmpeg program (run with an
// argument list, never a shell) once per build folder and copied to where a
// test wants them.
#include "ProgramRun.h"

#include <QStringList>

#include <cstdint>
#include <string>

namespace codecfix {

// The file ffmpeg makes from the given arguments, at `out`; false when it
// could not be made.
inline bool ffmpeg(const QStringList& args, const std::string& out)
{
    return zido::test::madeOnceInto("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args,
                                    out);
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
