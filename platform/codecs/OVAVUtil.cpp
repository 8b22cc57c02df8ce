#include "OVAVUtil.h"

#include "OVCodecs/OVCodecsExport.h"

namespace ovav {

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
