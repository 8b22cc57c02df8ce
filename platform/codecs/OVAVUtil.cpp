#include "OVAVUtil.h"

#include "OVCodecs/COVDecoder.h"
#include "MediaFileCache.h"
#include "OVCodecs/OVCodecsExport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace ovav {

namespace {

// The file's reader, and the one a test made fail (OVReadFault.h) over it.
struct OpenedFile {
    AVIOContext* file = nullptr;
    AVIOContext* faulty = nullptr;
    std::string path;

    ~OpenedFile()
    {
        if (faulty)
            av_freep(&faulty->buffer);
        avio_context_free(&faulty);
        avio_closep(&file);
    }
    AVIOContext* reader() const { return faulty ? faulty : file; }
};

int faultyRead(void* opaque, uint8_t* buf, int size)
{
    auto* opened = static_cast<OpenedFile*>(opaque);
    const int64_t at = avio_tell(opened->file);
    if (const int64_t from = injectedFileFault(opened->path); from >= 0) {
        if (at >= from)
            return AVERROR(EIO);
        size = static_cast<int>(std::min<int64_t>(size, from - at));
    }
    const int n = avio_read_partial(opened->file, buf, size);
    return n == 0 ? AVERROR_EOF : n;
}

int64_t faultySeek(void* opaque, int64_t offset, int whence)
{
    auto* opened = static_cast<OpenedFile*>(opaque);
    if (whence & AVSEEK_SIZE)
        return avio_size(opened->file);
    return avio_seek(opened->file, offset, whence & ~AVSEEK_FORCE);
}

bool withFaults(OpenedFile* opened)
{
    constexpr int kBuffer = 32768;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    opened->faulty = buffer ? avio_alloc_context(buffer, kBuffer, 0, opened, faultyRead, nullptr, faultySeek) : nullptr;
    if (!opened->faulty)
        av_free(buffer);
    return opened->faulty != nullptr;
}

// A system error, as opposed to FFmpeg's own codes for what it found in
// the bytes, which lie far below.
bool systemError(int rc)
{
    constexpr int kLargestErrno = 4095;
    return rc < 0 && rc >= -kLargestErrno && rc != AVERROR_EOF;
}

} // namespace

int openFormat(const std::string& path, AVFormatContext** out, std::string* why, int* readFailure)
{
    *out = nullptr;
    if (readFailure)
        *readFailure = 0;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        *why = "file not found";
        return OV_DECODER_ERR_FILE;
    }
    // Pipes and devices could block forever or never end.
    if (!S_ISREG(info.st_mode)) {
        *why = "not a regular file";
        return OV_DECODER_ERR_FILE;
    }
    ovcache::noteContainerOpen();
    // The file's reader is this library's own, so that a read that failed
    // while the head was read is told from bytes that are no media file.
    auto opened = std::make_unique<OpenedFile>();
    opened->path = path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The explicit scheme keeps a ':' in a file name from being read as a protocol.
    const std::string url = "file:" + path;
    int rc = avio_open2(&opened->file, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    auto unreadable = [&](int code) {
        if (readFailure)
            *readFailure = code;
        *why = "could not be read: " + avError(code);
        return OV_DECODER_ERR_FILE;
    };
    if (rc < 0) {
        if (rc != AVERROR(EACCES) && rc != AVERROR(ENOENT) && systemError(rc))
            return unreadable(rc);
        *why = "cannot read the file: " + avError(rc);
        return OV_DECODER_ERR_FILE;
    }
    if (injectedFileFault(path) >= 0 && !withFaults(opened.get())) {
        *why = "out of memory";
        return OV_DECODER_ERR_FILE;
    }
    AVIOContext* reader = opened->reader();
    AVFormatContext* fmt = avformat_alloc_context();
    if (!fmt) {
        *why = "out of memory";
        return OV_DECODER_ERR_FILE;
    }
    fmt->pb = reader;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO; // the reader is closed by closeFormat
    fmt->opaque = opened.get();
    options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    rc = avformat_open_input(&fmt, url.c_str(), nullptr, &options); // frees fmt on failure, not the reader
    av_dict_free(&options);
    if (rc < 0) {
        if (reader->error < 0)
            return unreadable(reader->error);
        *why = "not a media file: " + avError(rc);
        return OV_DECODER_ERR_FORMAT;
    }
    opened.release(); // the context's now: closeFormat
    rc = avformat_find_stream_info(fmt, nullptr);
    if (rc < 0) {
        const int failure = reader->error;
        closeFormat(&fmt);
        if (failure < 0)
            return unreadable(failure);
        *why = "cannot read the streams: " + avError(rc);
        return OV_DECODER_ERR_FORMAT;
    }
    // Opened, though a read failed on the way (the end of an Ogg file, where
    // its length is read): what it says of the file may be wrong. Where the
    // demuxer has moved on since, later reads start afresh; where it stands
    // at the failure, the failure stands.
    if (reader->error < 0) {
        if (readFailure)
            *readFailure = reader->error;
        if (!reader->eof_reached)
            reader->error = 0;
    }
    *out = fmt;
    return OV_DECODER_OK;
}

void closeFormat(AVFormatContext** fmt)
{
    if (!fmt || !*fmt)
        return;
    auto* opened = static_cast<OpenedFile*>((*fmt)->opaque);
    avformat_close_input(fmt);
    delete opened;
}

int64_t leadInSamples(const AVFormatContext* fmt, const AVStream* st)
{
    const AVCodecID codec = st->codecpar->codec_id;
    const bool raw = std::strcmp(fmt->iformat->name, "ac3") == 0 || std::strcmp(fmt->iformat->name, "eac3") == 0;
    return raw && (codec == AV_CODEC_ID_AC3 || codec == AV_CODEC_ID_EAC3) ? 256 : 0;
}

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

AVSampleFormat inputFormat(int ovFormat)
{
    switch (ovFormat) {
    case OV_SAMPLE_FMT_U8:
        return AV_SAMPLE_FMT_U8;
    case OV_SAMPLE_FMT_S16:
        return AV_SAMPLE_FMT_S16;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

AVSampleFormat encoderFormat(const AVCodec* codec)
{
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P)
            return *f;
    return codec->sample_fmts[0];
}

bool rateSupported(const AVCodec* codec, int rate)
{
    if (!codec->supported_samplerates)
        return rate > 0;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

bool pickLayout(const AVCodec* codec, int channels, AVChannelLayout* out)
{
    if (codec->ch_layouts) {
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
            if (l->nb_channels == channels)
                return av_channel_layout_copy(out, l) == 0;
        return false;
    }
    av_channel_layout_default(out, channels);
    return true;
}

} // namespace ovav
