// What the main thread pays when a song is first opened for a drag, an
// insert or a project's open: the resource's decoder made (from the head
// the head reader read), its length asked for, the two copies a show's
// music makes of it (the mixer's item and the preview's sound) started and
// positioned. Given as the main thread's own processor time and wall time,
// with the containers it opened (goal: none, and under 10 ms). Beside it:
// the same steps where the decoder reads the file's head itself (as the
// main thread did before), and FFmpeg reading the container's head alone,
// with the time the head reader took on its worker.
//
// Each file is measured in two fresh processes: "at once", the song opened
// right after the head was queued (a project opening as the library is
// read), and "later", once the head reader is done (a drag after start).
// Usage: bench_music_open file...   (without files: a 2-hour AAC M4A it
// makes once into $TMPDIR/zido-bench-music, as a long recording or album
// is; the index is what an open reads)
#include "BenchLoad.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVMediaHead.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// FFmpeg reading the container's head (open and stream info) on this thread.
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

struct Steps {
    double wallMs = 0, cpuMs = 0;
    uint64_t opens = 0;
    int64_t length = 0;
    bool ok = false;
};

// The main thread's steps of a first open, with the decoder made as given.
template <typename Make>
Steps firstOpen(Make make)
{
    Steps s;
    const uint64_t opens = OVContainerOpenCount();
    const double cpu = bench::threadCpuMs();
    const auto start = Clock::now();
    std::unique_ptr<COVDecoder> decoder = make();
    s.length = decoder->GetAudioLength();
    std::unique_ptr<IOVDecoderInterface> item(decoder->Clone());
    std::unique_ptr<IOVDecoderInterface> sound(item->Clone());
    s.ok = decoder->getLastError() == 0 && item->StartDecoder() && sound->StartDecoder() && sound->SeekMediaFile(0);
    s.wallMs = msSince(start);
    s.cpuMs = bench::threadCpuMs() - cpu;
    s.opens = OVContainerOpenCount() - opens;
    return s;
}

int measureOne(const char* kind, const char* path)
{
    openHead(path); // every side finds FFmpeg and the file's head warm
    const bool later = std::strcmp(kind, "later") == 0;
    const std::string load = bench::loadAverage();
    const auto queued = Clock::now();
    OVReadMediaHeadLater(path);
    if (later)
        OVWaitForMediaHeads();
    const Steps ours = firstOpen([&] { return std::make_unique<COVDecoder>(path, COVDecoder::FromKnownHead{}); });
    OVWaitForMediaHeads();
    const double readerMs = msSince(queued);
    const Steps before = firstOpen([&] { return std::make_unique<COVDecoder>(path); });
    const double head = openHead(path);
    std::printf("%s, %s: main thread %.1f ms of its own work (%.1f ms wall), %llu containers opened, length %s; "
                "reading the head itself %.1f ms of own work (%.1f ms wall), %llu containers; FFmpeg's head alone "
                "%.1f ms; the head reader done %.0f ms after it was queued; %s\n",
                QFileInfo(path).fileName().toUtf8().constData(), later ? "opened after the head reader" : "opened at once",
                ours.cpuMs, ours.wallMs, static_cast<unsigned long long>(ours.opens),
                ours.length > 0 ? (std::to_string(ours.length / 10000) + " ms").c_str() : "not known yet",
                before.cpuMs, before.wallMs, static_cast<unsigned long long>(before.opens), head, readerMs,
                load.c_str());
    return ours.ok && before.ok ? 0 : 1;
}

// Two hours of a sine in AAC at 128 kb/s (116 MB, 310 000 packets in its
// index), made once: a minute encoded, then repeated by copying its packets.
QString longSong()
{
    const QString folder = QDir::temp().filePath("zido-bench-music");
    QDir().mkpath(folder);
    const QString path = folder + "/two-hours.m4a";
    if (QFile::exists(path))
        return path;
    const QString minute = folder + "/minute.m4a", partial = path + ".part.m4a";
    std::printf("making %s (2 hours of AAC; once)\n", qPrintable(path));
    std::fflush(stdout);
    const QStringList quiet{"-nostdin", "-loglevel", "error", "-y"};
    QProcess::execute("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=60",
                                                    "-ac", "2", "-c:a", "aac", "-b:a", "128k", minute});
    QProcess::execute("ffmpeg", quiet + QStringList{"-stream_loop", "119", "-i", minute, "-c", "copy", partial});
    QFile::remove(minute);
    QFile::rename(partial, path);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
        return measureOne(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    if (files.isEmpty())
        files << longSong();
    std::printf("every figure from a fresh process; %s\n", bench::loadAverage().c_str());
    std::fflush(stdout);
    int failed = 0;
    for (const QString& file : files)
        for (const char* kind : {"now", "later"})
            failed += QProcess::execute(QCoreApplication::applicationFilePath(), {"--one", kind, file}) != 0;
    return failed ? 1 : 0;
}
