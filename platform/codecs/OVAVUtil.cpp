#include "OVAVUtil.h"

#include "OVCodecs/COVDecoder.h"
#include "MediaFileCache.h"
#include "OVCodecs/OVCodecsExport.h"

#include <sys/stat.h>

#include <cstring>

namespace ovav {

int openFormat(const std::string& path, AVFormatContext** out, std::string* why)
{
    *out = nullptr;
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
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* fmt = nullptr;
    // The explicit scheme keeps a ':' in a file name from being read as a protocol.
    const std::string url = "file:" + path;
    int rc = avformat_open_input(&fmt, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        *why = rc == AVERROR(EACCES) || rc == AVERROR(ENOENT) ? "cannot read the file: " + avError(rc)
                                                              : "not a media file: " + avError(rc);
        return rc == AVERROR(EACCES) || rc == AVERROR(ENOENT) ? OV_DECODER_ERR_FILE : OV_DECODER_ERR_FORMAT;
    }
    rc = avformat_find_stream_info(fmt, nullptr);
    if (rc < 0) {
        avformat_close_input(&fmt);
        *why = "cannot read the streams: " + avError(rc);
        return OV_DECODER_ERR_FORMAT;
    }
    *out = fmt;
    return OV_DECODER_OK;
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
