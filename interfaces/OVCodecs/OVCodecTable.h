#pragma once
// The one table that ties OVCodecID / OVMuxerID to FFmpeg encoders and
// muxers. Every lookup is safe for any number: an unknown id gives null,
// false or OV_MEDIA_UNKNOWN. "Supported" means the id is known and this
// FFmpeg build has the encoder or muxer; callers report an unsupported id as
// an error instead of opening it.
#include "OVCodecTypes.h"

struct OVCodecInfo {
    int id;
    OVMediaKind kind;
    const char* encoder; // FFmpeg encoder name, as avcodec_find_encoder_by_name wants
    const char* name;    // display name
};

struct OVMuxerInfo {
    int id;
    const char* muxer;     // FFmpeg short muxer name, as avformat_alloc_output_context2 wants
    const char* extension; // with the leading dot
    const char* name;      // display name
    bool hasVideo;         // false for audio-only containers
};

extern "C" {
// Table rows; null for an unknown id. The records live for the process.
OVCODECS_EXPORT const OVCodecInfo* OVFindCodecInfo(int codecId);
OVCODECS_EXPORT const OVMuxerInfo* OVFindMuxerInfo(int muxerId);
// Row i of each table (0-based), null past the end; for listing.
OVCODECS_EXPORT const OVCodecInfo* OVCodecInfoAt(int index);
OVCODECS_EXPORT const OVMuxerInfo* OVMuxerInfoAt(int index);

OVCODECS_EXPORT const char* OVGetEncoderName(int codecId);
OVCODECS_EXPORT const char* OVGetMuxerName(int muxerId);
OVCODECS_EXPORT OVMediaKind OVGetCodecKind(int codecId);
OVCODECS_EXPORT bool OVIsCodecSupported(int codecId);
OVCODECS_EXPORT bool OVIsMuxerSupported(int muxerId);
}
