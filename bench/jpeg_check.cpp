// The picture check of a JPEG (LVCheckPictureFile: its segments walked, its
// coded data walked code by code) against libjpeg's own read of the same
// file from the same page cache: its header read and its coded data decoded
// through at an eighth of the size, as the check's read-through does it.
// Both read every table definition and every code of the file.
//   tables: 349 440 one-code Huffman table definitions (96 segments of 3 640)
//           before a 640 x 480 photo, which then defines its own tables;
//           and ten times as many (63 MB); and 349 440 segments of one
//           table each, more than the code walk takes (libjpeg reads it).
//   photo:  a grainy 12-megapixel photo, baseline 4:2:0, as a camera writes it.
//   progressive: the same photo progressive.
//   photo stray, progressive stray: the photos with three stray bytes
//           between header segments.
//   422 FFmpeg, 444 FFmpeg, colour fine: the photo sampled as FFmpeg writes
//           4:2:2 (2x2, 1x2, 1x2) and 4:4:4 (1x2 for all), and with its colour
//           sampled finer than its brightness (1x1, 2x2, 2x2).
//   The files the code walk leaves to the check's read-through, which feeds
//   libjpeg small fills so it never decodes on its fast path:
//   arithmetic: the photo arithmetic-coded; arith. prog.: and progressive.
//   Codings libjpeg does not decode, against FFmpeg's decode of the whole
//   picture (the loader's), which the check also makes after its walk:
//   12-bit, 12-bit prog.: the photo with 12-bit samples, sequential and
//           progressive; lossless: the photo lossless (FFmpeg, 4:2:0).
// Each figure is the median of 5 runs after one unclocked run.
// Usage: bench_jpeg_check [folder]   (a temporary folder by default)
#include "DamagedPictures.h"
#include "FFmpegJpegRows.h"
#include "LVPictureWhole.h"

#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// A picture with smooth parts, detail and sensor grain.
QImage grainyPhoto(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    std::mt19937 random(12);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grain = int(random() % 41) - 20;
            auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
            const int base = (x / 7 + y / 5) % 2 ? 90 : 160;
            line[x] = qRgb(clamp(x * 255 / w + grain), clamp(base + grain), clamp(y * 255 / h - grain));
        }
    }
    return picture;
}

// segments of perSegment tables of one one-bit code each, over every slot.
QByteArray manyTables(int segments, int perSegment = 3640)
{
    QByteArray out;
    for (int segment = 0; segment < segments; ++segment) {
        QByteArray body;
        for (int i = 0; i < perSegment; ++i) {
            const int cls = i & 1, slot = (i >> 1) & 3;
            body.append(char(cls << 4 | slot));
            body.append(char(1));
            body.append(QByteArray(15, '\0'));
            body.append(char(cls ? 0x01 : 0x00));
        }
        out.append("\xFF\xC4", 2);
        out.append(char((body.size() + 2) >> 8));
        out.append(char((body.size() + 2) & 0xFF));
        out.append(body);
    }
    return out;
}

struct Errors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg's read of the file: header, then every row at an eighth.
bool libjpegReads(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    auto errors = std::make_unique<Errors>();
    auto cinfo = std::make_unique<jpeg_decompress_struct>();
    cinfo->err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); };
    errors->pub.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(cinfo.get());
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(cinfo.get());
        std::fclose(file);
        return false;
    }
    jpeg_stdio_src(cinfo.get(), file);
    jpeg_read_header(cinfo.get(), TRUE);
    cinfo->scale_num = 1;
    cinfo->scale_denom = 8;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_fancy_upsampling = FALSE;
    cinfo->do_block_smoothing = FALSE;
    jpeg_start_decompress(cinfo.get());
    std::vector<JSAMPLE> row(size_t(cinfo->output_width) * size_t(cinfo->output_components));
    JSAMPROW rows[1] = {row.data()};
    while (cinfo->output_scanline < cinfo->output_height)
        jpeg_read_scanlines(cinfo.get(), rows, 1);
    jpeg_finish_decompress(cinfo.get());
    jpeg_destroy_decompress(cinfo.get());
    std::fclose(file);
    return true;
}

// FFmpeg's decode of the whole picture, told to stop at its first error.
bool ffmpegReads(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    if (ctx && pkt && frame && av_new_packet(pkt, int(bytes.size())) >= 0) {
        std::copy(bytes.begin(), bytes.end(), pkt->data);
        ctx->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, codec, nullptr) >= 0 && avcodec_send_packet(ctx, pkt) >= 0) {
            int got = avcodec_receive_frame(ctx, frame);
            if (got == AVERROR(EAGAIN) && avcodec_send_packet(ctx, nullptr) >= 0)
                got = avcodec_receive_frame(ctx, frame);
            ok = got >= 0 && frame->decode_error_flags == 0;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok;
}

double medianMs(const std::function<bool()>& run, bool* ok)
{
    *ok = run();
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        *ok = run() && *ok;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[2];
}

// reference: libjpeg's read at an eighth, or for codings libjpeg does not
// decode FFmpeg's whole decode.
void measure(const char* name, const QString& path, bool ffmpeg = false)
{
    const std::string local = path.toStdString();
    bool checked = false, read = false;
    const double check = medianMs([&] { return LVCheckPictureFile(local.c_str()).state == LVPictureWholeness::Whole; },
                                  &checked);
    const double reference =
        medianMs([&] { return ffmpeg ? ffmpegReads(local.c_str()) : libjpegReads(local.c_str()); }, &read);
    std::printf("%-12s %8.1f MB  check %9.1f ms%s  %s %8.1f ms%s  ratio %5.2f\n", name,
                double(QFile(path).size()) / 1e6, check, checked ? "" : " (not whole)", ffmpeg ? "FFmpeg " : "libjpeg",
                reference, read ? "" : " (failed)", check / reference);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "bench_jpeg_check: %s is not a folder\n", folder.toLocal8Bit().constData());
        return 1;
    }
    bool written = true;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder + "/" + name);
        written = written && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
        return file.fileName();
    };
    modeltest::JpegCoding coding;
    const QByteArray small = modeltest::encodeJpegWith(grainyPhoto(640, 480), coding);
    const QString tables = write("tables.jpg", small.left(2) + manyTables(96) + small.mid(2));
    const QString tables10 = write("tables10.jpg", small.left(2) + manyTables(960) + small.mid(2));
    const QString segments = write("segments.jpg", small.left(2) + manyTables(349440, 1) + small.mid(2));
    const QImage photo = grainyPhoto(4000, 3000);
    const QString baseline = write("photo.jpg", modeltest::encodeJpegWith(photo, coding));
    // Three stray bytes after the first segment past the start marker.
    auto stray = [](QByteArray jpeg) { return jpeg.insert(4 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])), "\x01\x02\x03"); };
    const QString baselineStray = write("photo-stray.jpg", stray(modeltest::encodeJpegWith(photo, coding)));
    modeltest::JpegCoding arithmeticCoding;
    arithmeticCoding.arithmetic = true;
    const QString arithmetic = write("arithmetic.jpg", modeltest::encodeJpegWith(photo, arithmeticCoding));
    arithmeticCoding.progressive = true;
    const QString arithmeticProgressive =
        write("arithmetic-progressive.jpg", modeltest::encodeJpegWith(photo, arithmeticCoding));
    auto sampled = [&photo](int luma, int chroma) {
        modeltest::JpegCoding sampling;
        sampling.sampling[0] = luma;
        sampling.sampling[1] = sampling.sampling[2] = chroma;
        return modeltest::encodeJpegWith(photo, sampling);
    };
    const QString ffmpeg422 = write("ffmpeg-422.jpg", sampled(0x22, 0x12));
    const QString ffmpeg444 = write("ffmpeg-444.jpg", sampled(0x12, 0x12));
    const QString colourFine = write("colour-fine.jpg", sampled(0x11, 0x22));
    coding.progressive = true;
    const QString progressive = write("progressive.jpg", modeltest::encodeJpegWith(photo, coding));
    const QString progressiveStray = write("progressive-stray.jpg", stray(modeltest::encodeJpegWith(photo, coding)));
    const QString twelveProgressive =
        write("twelve-progressive.jpg", modeltest::twelveBitJpeg(modeltest::encodeJpegWith(photo, coding)));
    const QString twelve = write("twelve.jpg", modeltest::twelveBitJpeg(modeltest::encodeJpegWith(photo, {})));
    const QString lossless = write("lossless.jpg", modeltest::losslessJpeg(photo));
    if (!written) {
        std::fprintf(stderr, "bench_jpeg_check: the photos cannot be written into %s\n", folder.toLocal8Bit().constData());
        return 1;
    }
    std::printf("jpeg_check: the picture check against libjpeg's read of the same file (median of 5)\n");
    measure("tables", tables);
    measure("tables x10", tables10);
    measure("segments", segments);
    measure("photo", baseline);
    measure("progressive", progressive);
    measure("photo stray", baselineStray);
    measure("prog. stray", progressiveStray);
    measure("422 FFmpeg", ffmpeg422);
    measure("444 FFmpeg", ffmpeg444);
    measure("colour fine", colourFine);
    measure("arithmetic", arithmetic);
    measure("arith. prog.", arithmeticProgressive);
    measure("12-bit", twelve, true);
    measure("12-bit prog.", twelveProgressive, true);
    measure("lossless", lossless, true);
    return 0;
}
