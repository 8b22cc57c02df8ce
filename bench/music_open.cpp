// What the main thread pays when a music file is first opened for a drag,
// an insert or a project's open (the resource's decoder made and its length
// asked for), each file in a fresh process, beside the least any open does:
// FFmpeg reading the container's head (open and stream info). Usage:
// bench_music_open file...   (without files: a 4-minute MP3 it writes)
#include "OVCodecs/COVDecoder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One figure in this process: the decoder's open and length, then the reference.
double openHead(const char* path)
{
    const auto start = Clock::now();
    AVFormatContext* fmt = nullptr;
    const std::string url = std::string("file:") + path;
    if (avformat_open_input(&fmt, url.c_str(), nullptr, nullptr) == 0) {
        avformat_find_stream_info(fmt, nullptr);
        avformat_close_input(&fmt);
    }
    return msSince(start);
}

int measureOne(const char* path)
{
    openHead(path); // both sides find FFmpeg and the file's head warm
    const auto start = Clock::now();
    COVDecoder decoder(path);
    const int64_t length = decoder.GetAudioLength();
    const double ours = msSince(start);
    const double reference = openHead(path);
    std::printf("%s: main thread %.1f ms (length %.3f s), container head alone %.1f ms, ratio %.2f\n", path, ours,
                length / 1e7, reference, reference > 0 ? ours / reference : 0.0);
    return decoder.getLastError() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0)
        return measureOne(argv[2]);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    if (files.isEmpty()) {
        const QString mp3 = dir.path() + "/four-minutes.mp3";
        QProcess::execute("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=441:sample_rate=44100:duration=240", "-ac", "2", "-c:a",
                                     "libmp3lame", "-b:a", "192k", mp3});
        files << mp3;
    }
    double load[3] = {0, 0, 0};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("load %.2f; every figure is main-thread time of a fresh process\n", load[0]);
    std::fflush(stdout);
    for (const QString& file : files)
        QProcess::execute(QCoreApplication::applicationFilePath(), {"--one", file});
    return 0;
}
