/*
 * Maps the framework's codec and muxer ids to the names FFmpeg knows them by, from two constant
 * tables. Lookups go by id or by row index and give a pointer into the table, or null when nothing
 * matches; the name and kind getters build on the id lookup. The two support checks then ask the
 * linked FFmpeg whether it has the named encoder or muxer, so a row here does not by itself mean
 * the format can be written.
 */
#include "OVCodecs/OVCodecTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The third column is matched against FFmpeg's encoder names, not its codec names: H.264 is listed
// as libx264. Row order shows through OVCodecInfoAt, so moving a row changes which index finds it.
const OVCodecInfo kCodecs[] = {
    {OV_CODEC_ID_MPEG1VIDEO, OV_MEDIA_VIDEO, "mpeg1video", "MPEG-1 Video"},
    {OV_CODEC_ID_MPEG2VIDEO, OV_MEDIA_VIDEO, "mpeg2video", "MPEG-2 Video"},
    {OV_CODEC_ID_MPEG4, OV_MEDIA_VIDEO, "mpeg4", "MPEG-4 Video"},
    {OV_CODEC_ID_XVID, OV_MEDIA_VIDEO, "libxvid", "Xvid"},
    {OV_CODEC_ID_H264, OV_MEDIA_VIDEO, "libx264", "H.264"},
    {OV_CODEC_ID_VP8, OV_MEDIA_VIDEO, "libvpx", "VP8"},
    {OV_CODEC_ID_WMV2, OV_MEDIA_VIDEO, "wmv2", "Windows Media Video 8"},
    {OV_CODEC_ID_FLV1, OV_MEDIA_VIDEO, "flv", "Flash Video (Sorenson H.263)"},
    {OV_CODEC_ID_AAC, OV_MEDIA_AUDIO, "aac", "AAC"},
    {OV_CODEC_ID_MP3, OV_MEDIA_AUDIO, "libmp3lame", "MP3"},
    {OV_CODEC_ID_MP2, OV_MEDIA_AUDIO, "mp2", "MPEG Audio Layer 2"},
    {OV_CODEC_ID_AC3, OV_MEDIA_AUDIO, "ac3", "Dolby Digital (AC-3)"},
    {OV_CODEC_ID_PCM_S16LE, OV_MEDIA_AUDIO, "pcm_s16le", "PCM 16-bit"},
    {OV_CODEC_ID_PCM_S16BE, OV_MEDIA_AUDIO, "pcm_s16be", "PCM 16-bit big-endian"},
    {OV_CODEC_ID_WMAV2, OV_MEDIA_AUDIO, "wmav2", "Windows Media Audio 2"},
    {OV_CODEC_ID_VORBIS, OV_MEDIA_AUDIO, "libvorbis", "Vorbis"},
    {OV_CODEC_ID_FLAC, OV_MEDIA_AUDIO, "flac", "FLAC"},
};

// Ids must be unique, but muxer names and extensions need not be: "asf" serves both .wmv and .wma,
// and three rows share .mpg. Neither can therefore stand in for the id.
const OVMuxerInfo kMuxers[] = {
    {OV_MUXER_ID_MP4, "mp4", ".mp4", "MPEG-4", true},
    {OV_MUXER_ID_MOV, "mov", ".mov", "QuickTime", true},
    {OV_MUXER_ID_AVI, "avi", ".avi", "AVI", true},
    {OV_MUXER_ID_MPEG1, "mpeg", ".mpg", "MPEG-1", true},
    {OV_MUXER_ID_MPEG2PS, "vob", ".mpg", "MPEG-2", true},
    {OV_MUXER_ID_DVD, "dvd", ".mpg", "DVD-Video MPEG-2", true},
    {OV_MUXER_ID_FLV, "flv", ".flv", "Flash Video", true},
    {OV_MUXER_ID_WMV, "asf", ".wmv", "Windows Media Video", true},
    {OV_MUXER_ID_WEBM, "webm", ".webm", "WebM", true},
    {OV_MUXER_ID_MKV, "matroska", ".mkv", "Matroska", true},
    {OV_MUXER_ID_3GP, "3gp", ".3gp", "3GPP", true},
    {OV_MUXER_ID_MP3, "mp3", ".mp3", "MP3", false},
    {OV_MUXER_ID_AC3, "ac3", ".ac3", "AC-3", false},
    {OV_MUXER_ID_WAV, "wav", ".wav", "WAVE", false},
    {OV_MUXER_ID_M4A, "ipod", ".m4a", "MPEG-4 Audio", false},
    {OV_MUXER_ID_OGG, "ogg", ".ogg", "Ogg", false},
    {OV_MUXER_ID_FLAC, "flac", ".flac", "FLAC", false},
    {OV_MUXER_ID_AIFF, "aiff", ".aiff", "AIFF", false},
    {OV_MUXER_ID_WMA, "asf", ".wma", "Windows Media Audio", false},
};

template <typename T, size_t N>
const T* findById(const T (&table)[N], int id)
{
    // Id 0 never matches, whatever the table holds.
    if (id == 0)
        return nullptr;
    for (const T& row : table)
        if (row.id == id)
            return &row;
    return nullptr;
}

template <typename T, size_t N>
const T* rowAt(const T (&table)[N], int index)
{
    // Null past either end lets a caller count up from 0 until null: with 17 codec rows, 16 gives
    // FLAC and 17 gives null.
    return index >= 0 && static_cast<size_t>(index) < N ? &table[index] : nullptr;
}

} // namespace

const OVCodecInfo* OVFindCodecInfo(int codecId) { return findById(kCodecs, codecId); }
const OVMuxerInfo* OVFindMuxerInfo(int muxerId) { return findById(kMuxers, muxerId); }
const OVCodecInfo* OVCodecInfoAt(int index) { return rowAt(kCodecs, index); }
const OVMuxerInfo* OVMuxerInfoAt(int index) { return rowAt(kMuxers, index); }

const char* OVGetEncoderName(int codecId)
{
    const OVCodecInfo* info = OVFindCodecInfo(codecId);
    return info ? info->encoder : nullptr;
}

const char* OVGetMuxerName(int muxerId)
{
    const OVMuxerInfo* info = OVFindMuxerInfo(muxerId);
    return info ? info->muxer : nullptr;
}

OVMediaKind OVGetCodecKind(int codecId)
{
    const OVCodecInfo* info = OVFindCodecInfo(codecId);
    return info ? info->kind : OV_MEDIA_UNKNOWN;
}

bool OVIsCodecSupported(int codecId)
{
    const char* name = OVGetEncoderName(codecId);
    // Asks for this exact encoder, so H.264 counts as unsupported without libx264 even if FFmpeg
    // has another H.264 encoder.
    return name && avcodec_find_encoder_by_name(name) != nullptr;
}

bool OVIsMuxerSupported(int muxerId)
{
    const char* name = OVGetMuxerName(muxerId);
    // With no file name or MIME type given, only the muxer's short name can match.
    return name && av_guess_format(name, nullptr, nullptr) != nullptr;
}
