#pragma once
// Value records and ids shared by the encoder and muxer contexts.
//
// OVCodecID and OVMuxerID are the numbers the format catalogue stores; each
// maps to one FFmpeg encoder or muxer in OVCodecTable.h. The numbers are
// part of the catalogue file format: never renumber an existing entry.
#include "OVCodecsExport.h"

// One supported value with its display name (frame rates, resolutions).
// first: numerator or width; second: denominator or height. A resolution of
// 0 x 0 means "as the source" ("auto").
struct OVRational {
    int second = 0;
    int first = 0;
    char name[32] = {0};
};

// One supported value with its display name (bitrates in bits per second,
// sample rates in Hz, channel counts).
struct OVElement {
    int value = 0;
    char name[32] = {0};
};

enum OVMediaKind { OV_MEDIA_UNKNOWN = 0, OV_MEDIA_VIDEO = 1, OV_MEDIA_AUDIO = 2 };

enum OVCodecID {
    OV_CODEC_ID_NONE = 0,
    // video
    OV_CODEC_ID_MPEG1VIDEO = 1,
    OV_CODEC_ID_MPEG2VIDEO = 2,
    OV_CODEC_ID_MPEG4 = 3,
    OV_CODEC_ID_XVID = 4,
    OV_CODEC_ID_H264 = 5,
    OV_CODEC_ID_VP8 = 6,
    OV_CODEC_ID_WMV2 = 7,
    OV_CODEC_ID_FLV1 = 8,
    // audio
    OV_CODEC_ID_AAC = 101,
    OV_CODEC_ID_MP3 = 102,
    OV_CODEC_ID_MP2 = 103,
    OV_CODEC_ID_AC3 = 104,
    OV_CODEC_ID_PCM_S16LE = 105,
    OV_CODEC_ID_PCM_S16BE = 106,
    OV_CODEC_ID_WMAV2 = 107,
    OV_CODEC_ID_VORBIS = 108,
    OV_CODEC_ID_FLAC = 109,
};

enum OVMuxerID {
    OV_MUXER_ID_NONE = 0,
    // video containers
    OV_MUXER_ID_MP4 = 1,
    OV_MUXER_ID_MOV = 2,
    OV_MUXER_ID_AVI = 3,
    OV_MUXER_ID_MPEG1 = 4,   // MPEG-1 system stream
    OV_MUXER_ID_MPEG2PS = 5, // MPEG-2 program stream
    OV_MUXER_ID_DVD = 6,     // MPEG-2 program stream for DVD authoring
    OV_MUXER_ID_FLV = 7,
    OV_MUXER_ID_WMV = 8,     // ASF
    OV_MUXER_ID_WEBM = 9,
    OV_MUXER_ID_MKV = 10,
    OV_MUXER_ID_3GP = 11,
    // audio containers
    OV_MUXER_ID_MP3 = 20,
    OV_MUXER_ID_AC3 = 21,
    OV_MUXER_ID_WAV = 22,
    OV_MUXER_ID_M4A = 23,
    OV_MUXER_ID_OGG = 24,
    OV_MUXER_ID_FLAC = 25,
    OV_MUXER_ID_AIFF = 26,
    OV_MUXER_ID_WMA = 27,
};
