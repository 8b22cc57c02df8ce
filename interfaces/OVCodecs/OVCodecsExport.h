#pragma once
#define OVCODECS_EXPORT __attribute__((visibility("default")))

#include <cstdint>

// Times behind the media-source interface are 100-ns ticks.
typedef int64_t OVTicks;
constexpr OVTicks OV_TICKS_PER_SECOND = 10000000;
constexpr OVTicks OV_TICKS_PER_MS = 10000;

// Pixel format 30: rows of width x 4 bytes, red, green, blue and an ignored
// byte in memory order (QImage::Format_RGBX8888, AV_PIX_FMT_RGB0). What the
// fourth byte holds: see COVVideoFrame.h.
enum OVPixFormat { OV_PIX_FMT_RGB32 = 30 };

// PCM sample formats of audio frames (interleaved).
enum OVSampleFormat { OV_SAMPLE_FMT_U8 = 0, OV_SAMPLE_FMT_S16 = 1 };
