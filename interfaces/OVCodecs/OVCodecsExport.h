#pragma once
#define OVCODECS_EXPORT __attribute__((visibility("default")))

#include <cstdint>

// Times behind the media-source interface are 100-ns ticks.
typedef int64_t OVTicks;
constexpr OVTicks OV_TICKS_PER_SECOND = 10000000;
constexpr OVTicks OV_TICKS_PER_MS = 10000;
// Longest time a stored document may hold: 100 hours. Sums of two such times
// and every product formed with them (ticks, sample positions at 384 kHz,
// the DVD size estimate in bytes) fit 64 bits with room to spare.
constexpr int64_t OV_MAX_STORED_MS = 100LL * 3600 * 1000;
constexpr OVTicks OV_MAX_STORED_TICKS = OV_MAX_STORED_MS * OV_TICKS_PER_MS;

// Pixel format 30: rows of width x 4 bytes, red, green, blue and an ignored
// byte in memory order (QImage::Format_RGBX8888, AV_PIX_FMT_RGB0). What the
// fourth byte holds: see COVVideoFrame.h.
enum OVPixFormat { OV_PIX_FMT_RGB32 = 30 };

// PCM sample formats of audio frames (interleaved).
enum OVSampleFormat { OV_SAMPLE_FMT_U8 = 0, OV_SAMPLE_FMT_S16 = 1 };
