#pragma once
// What a conversion will produce, worked out before any thread starts: the
// muxer context is read once into a plan (the context is not read again), and
// the plan meets the source's own figures in the video target. Pure
// functions, so the rules (DVD limits, frame rates, aspect) are tested alone.
#include "OVCodecs/COVMuxerContext.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <string>

class IOVDecoderInterface;

struct OVVideoPlan {
    bool present = false;
    int codecId = 0;
    std::string encoder;          // FFmpeg encoder name
    int width = 0, height = 0;    // 0 x 0: as the source
    AVRational frameRate{0, 0};   // 0/0: as the source
    int64_t bitRate = 0;          // bits per second; 0: constant quality
    int quality = 2;              // 0 (lowest) to 4
    bool interlaced = false;
    int profile = 0, level = 0;   // 0: encoder default
    AVRational displayAspect{0, 0}; // shown at this shape (a TV format); 0/0: the pictures' own
};

struct OVAudioPlan {
    bool present = false;
    int codecId = 0;
    std::string encoder;
    int sampleRate = 44100;
    int channels = 2;
    int64_t bitRate = 0;          // 0: encoder default
};

struct OVOutputPlan {
    int muxerId = 0;
    std::string muxer;            // FFmpeg muxer name
    bool dvd = false;
    int dvdNorm = 0;              // COVDVDMuxerContext::kNormNTSC / kNormPAL
    int dvdAspect = 0;            // COVDVDMuxerContext::kAspect4x3 / kAspect16x9
    OVVideoPlan video;
    OVAudioPlan audio;
};

// DVD-Video limits the converter keeps.
constexpr int64_t OV_DVD_MAX_VIDEO_RATE = 9000000;  // bits/s, leaves room for audio within 10.08 Mbit/s
constexpr int OV_DVD_VBV_BUFFER_BITS = 1835008;     // 112 x 16 kbit, the MPEG-2 MP@ML maximum
constexpr int OV_DVD_PACKET_SIZE = 2048;
constexpr int OV_DVD_MUX_RATE = 10080000;           // bits/s
constexpr int OV_DVD_GOP_PAL = 15;
constexpr int OV_DVD_GOP_NTSC = 18;
constexpr int OV_DVD_AUDIO_RATE = 48000;

// False with the reason when the context cannot describe an output file
// (unknown or unsupported container or encoder, no stream at all).
bool OVReadOutputPlan(const COVMuxerContext* context, OVOutputPlan* plan, std::string* error);

// The source's figures, read after StartDecoder.
struct OVSourceInfo {
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0, height = 0;          // reported picture size
    AVRational frameRate{25, 1};
    int64_t videoLength = 0;            // ticks; 0 unknown
    int64_t audioLength = 0;
    int64_t fileLength = 0;
};
OVSourceInfo OVReadSourceInfo(IOVDecoderInterface* source);

// Where each stream stops (ticks; INT64_MAX when the source does not say) and
// the length progress is measured against (0: unknown).
int64_t OVVideoLimit(const OVSourceInfo& source);
int64_t OVAudioLimit(const OVSourceInfo& source);
int64_t OVProgressLength(const OVSourceInfo& source);

// The video encoding for this source. pictureWidth/Height: the size of the
// pictures the source really hands out (its first one), which wins over the
// size it reports; pictureAspect: their sample aspect (0/0 = square).
struct OVVideoTarget {
    int width = 0, height = 0;
    AVRational frameRate{25, 1};
    AVRational sampleAspect{1, 1};
    int gopSize = -1;          // -1: encoder default
    int maxBFrames = -1;
    int64_t bitRate = 0;       // 0: constant quality
    int64_t maxRate = 0;
    int bufferSize = 0;
};
bool OVResolveVideoTarget(const OVOutputPlan& plan, const OVSourceInfo& source, int pictureWidth,
                          int pictureHeight, AVRational pictureAspect, OVVideoTarget* target, std::string* error);

// Audio rate the output uses (DVD: 48 kHz whatever the context says).
int OVResolveAudioRate(const OVOutputPlan& plan);

// Quantiser (MPEG family) and constant rate factor (H.264, VP8) of a quality step.
int OVQualityQuantiser(int quality);
int OVQualityCRF(int quality);

// How libx264 shares the work among the cores and how far it looks ahead.
// Its own pictures grow with the frame: with its default frame threads (1.5
// per core) and 40 pictures of look-ahead, a 1920 x 1080 encoder holds about
// 650 MB on 8 cores. Past 160 MB it encodes one picture at a time, split in
// slices over the cores, and looks ahead as far as that allows (8 to 40).
struct OVH264Threading {
    bool sliced = false; // false: the encoder's own frame threads
    int lookahead = -1;  // pictures; -1: the encoder's default
};
OVH264Threading OVH264ThreadingFor(int width, int height, int cores);

// Expected output bytes; 0 when the length is unknown or nothing is encoded.
int64_t OVEstimateOutputBytes(const OVOutputPlan& plan, const OVSourceInfo& source);
