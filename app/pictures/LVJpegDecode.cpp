#include "LVJpegDecode.h"

#include "LVJpegErrors.h"
#include "LVJpegMemory.h"

#include "OVCoreLib/OVPictureLimits.h"
#include "OVCoreLib/COVObject.h"

#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Rows besides a progressive file's coefficients: a few bands of samples.
constexpr long kMemoryBesides = 64L * 1024 * 1024;

// Decodes of pictures this large take seconds: their start and end are
// logged, so a slow show or a slow quit can be traced to one.
constexpr long long kLoggedDecodePixels = 40LL * 1000 * 1000;

// Damaged data was checked before the decode; what libjpeg still warns of
// changes nothing here.
struct Errors : LVJpegErrors {
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
    bool logged = false; // its start is in the log, so its end goes there too
};

// Called between rows of every pass. The stop leaves through libjpeg's own
// error exit, the way its documentation lets a decode be left midway.
void progress(j_common_ptr cinfo)
{
    auto* errors = &LVJpegErrorsOf<Errors>(cinfo);
    if (errors->stop && errors->stop->load(std::memory_order_relaxed)) {
        errors->stopped = true;
        ERREXIT(cinfo, JERR_FILE_READ);
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Adobe's CMYK, stored inverted, as Qt's reader turns it into RGB.
void cmykRow(const JSAMPLE* in, QRgb* out, int count)
{
    for (int i = 0; i < count; ++i, in += 4) {
        const int k = in[3];
        out[i] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

// What the picture limits refuse of a picture stored at this size when
// reduction or clip of it is asked for; empty when they take it.
std::string sizeRefusal(long long width, long long height, int reduction, const QRect clip)
{
    char text[200];
    if (width * height > kOVMaxPicturePixels) {
        std::snprintf(text, sizeof text, "the picture is too large (%lld x %lld pixels; at most %lld megapixels)", width,
                      height, kOVMaxPicturePixels / 1000000);
        return text;
    }
    const long long wide = clip.isEmpty() ? std::max(1LL, width / reduction) : clip.width();
    const long long high = clip.isEmpty() ? std::max(1LL, height / reduction) : clip.height();
    if (wide * high > kOVMaxDecodedPixels) {
        std::snprintf(text, sizeof text,
                      "the picture is too large to decode at once (%lld x %lld pixels; at most %lld megapixels)", wide,
                      high, kOVMaxDecodedPixels / 1000000);
        return text;
    }
    return {};
}

void logStart(const char* path, const jpeg_decompress_struct& cinfo, int reduction, Errors& errors)
{
    if (static_cast<long long>(cinfo.image_width) * cinfo.image_height < kLoggedDecodePixels)
        return;
    errors.logged = true;
    COVObject::LogMessage(OV_LOG_INFO, "ZOR: decoding picture %s (%u x %u at 1/%d) began", path, cinfo.image_width,
                          cinfo.image_height, reduction);
}

void logEnd(const char* path, const Errors& errors, const LVJpegDecoded& out)
{
    if (!errors.logged)
        return;
    const char* how = out.stopped ? "was stopped midway" : out.image.isNull() ? "failed" : "ended";
    COVObject::LogMessage(OV_LOG_INFO, "ZOR: decoding picture %s %s", path, how);
}

// The output colours libjpeg is asked for, and the picture's format for them.
// Leaves through the error exit for colours it cannot give.
QImage::Format outputFormat(jpeg_decompress_struct* cinfo, bool* cmyk)
{
    QImage::Format format = QImage::Format_RGB32;
    *cmyk = false;
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo->out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        *cmyk = true;
        break;
    case JCS_RGB:
    case JCS_YCbCr:
        // Straight into QRgb's order in memory.
        cinfo->out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        break;
    default:
        ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
    }
    return format;
}

// The rows of wanted, into image; the rows above it are read and dropped.
void readRows(jpeg_decompress_struct* cinfo, const QRect& wanted, bool cmyk, std::vector<JSAMPLE>& row, QImage& image)
{
    const int components = cinfo->output_components;
    row.resize(size_t(cinfo->output_width) * size_t(components));
    JSAMPROW rows[1] = {row.data()};
    while (int(cinfo->output_scanline) <= wanted.bottom()) {
        const int y = int(cinfo->output_scanline);
        jpeg_read_scanlines(cinfo, rows, 1);
        if (y < wanted.top())
            continue;
        uchar* line = image.scanLine(y - wanted.top());
        const JSAMPLE* from = row.data() + size_t(wanted.left()) * size_t(components);
        if (cmyk)
            cmykRow(from, reinterpret_cast<QRgb*>(line), wanted.width());
        else
            std::copy_n(from, size_t(wanted.width()) * size_t(components), line);
    }
}

// Nothing of this frame changes after its setjmp but through pointers.
void decode(const char* path, std::FILE* file, const int reduction, const QRect clip, const std::atomic<bool>* stop,
            LVJpegDecoded& out)
{
    auto errors = std::make_unique<Errors>();
    auto monitor = std::make_unique<jpeg_progress_mgr>();
    auto cinfo = std::make_unique<jpeg_decompress_struct>();
    auto row = std::make_unique<std::vector<JSAMPLE>>();
    auto image = std::make_unique<QImage>();
    LVUseJpegErrors(cinfo.get(), *errors);
    errors->stop = stop;
    jpeg_create_decompress(cinfo.get());
    if (setjmp(errors->jump)) {
        char text[JMSG_LENGTH_MAX] = {};
        if (!errors->stopped)
            (*cinfo->err->format_message)(reinterpret_cast<j_common_ptr>(cinfo.get()), text);
        jpeg_destroy_decompress(cinfo.get());
        out.stopped = errors->stopped;
        out.error = text;
        logEnd(path, *errors, out);
        return;
    }
    cinfo->mem->max_memory_to_use = static_cast<long>(kLVMaxJpegCoefficientBytes) + kMemoryBesides;
    monitor->progress_monitor = progress;
    cinfo->progress = monitor.get();
    jpeg_stdio_src(cinfo.get(), file);
    jpeg_read_header(cinfo.get(), TRUE);
    // Refused before anything is allocated for the picture, whoever asks.
    const std::string refusal = sizeRefusal(cinfo->image_width, cinfo->image_height, reduction, clip);
    if (!refusal.empty()) {
        jpeg_destroy_decompress(cinfo.get());
        out.error = refusal;
        return;
    }

    bool cmyk = false;
    const QImage::Format format = outputFormat(cinfo.get(), &cmyk);
    cinfo->scale_num = 1;
    cinfo->scale_denom = static_cast<unsigned>(reduction);
    const QRect stored(0, 0, int(cinfo->image_width), int(cinfo->image_height));
    if (!clip.isEmpty() && !stored.contains(clip))
        ERREXIT(cinfo.get(), JERR_BAD_CROP_SPEC);
    // A progressive file's scans are all read in here.
    logStart(path, *cinfo, clip.isEmpty() ? reduction : 1, *errors);
    jpeg_start_decompress(cinfo.get());

    // libjpeg rounds a reduced side up; the picture given rounds it down,
    // as the decode budget and the callers' scale expect.
    const QRect wanted = !clip.isEmpty()
                             ? clip
                             : QRect(0, 0, std::max(1, stored.width() / reduction),
                                     std::max(1, stored.height() / reduction));
    if (wanted.right() >= int(cinfo->output_width) || wanted.bottom() >= int(cinfo->output_height))
        ERREXIT(cinfo.get(), JERR_BAD_CROP_SPEC);
    *image = QImage(wanted.size(), format);
    if (image->isNull())
        ERREXIT1(cinfo.get(), JERR_OUT_OF_MEMORY, 0);
    readRows(cinfo.get(), wanted, cmyk, *row, *image);
    // The rows below the part wanted are never made.
    jpeg_destroy_decompress(cinfo.get());
    out.image = std::move(*image);
    logEnd(path, *errors, out);
}

} // namespace

LVJpegDecoded LVDecodeJpegFile(const char* path, int reduction, QRect clip, const std::atomic<bool>* stop)
{
    LVJpegDecoded out;
    if (stop && stop->load()) {
        out.stopped = true;
        return out;
    }
    std::unique_ptr<std::FILE, FileCloser> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        out.error = "the file cannot be opened";
        return out;
    }
    const bool scaled = clip.isEmpty() && (reduction == 2 || reduction == 4 || reduction == 8);
    decode(path, file.get(), scaled ? reduction : 1, clip, stop, out);
    return out;
}
