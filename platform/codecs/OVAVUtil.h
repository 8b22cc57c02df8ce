#pragma once
// Small FFmpeg helpers shared by the codec library and the video converter.
// Not part of the framework's interface: FFmpeg types appear here.
#include "OVCodecs/OVCodecsExport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <string>

namespace ovav {

// FFmpeg's text for an error code.
OVCODECS_EXPORT std::string avError(int code);
// The FFmpeg format of an OVSampleFormat; AV_SAMPLE_FMT_NONE for others.
OVCODECS_EXPORT AVSampleFormat inputFormat(int ovFormat);
// 16-bit when the encoder takes it (keeps PCM and MP2 exact), else its first format.
OVCODECS_EXPORT AVSampleFormat encoderFormat(const AVCodec* codec);
OVCODECS_EXPORT bool rateSupported(const AVCodec* codec, int rate);
// The encoder's own layout with that many channels, else the default one;
// false when the encoder lists layouts and none has that many channels.
OVCODECS_EXPORT bool pickLayout(const AVCodec* codec, int channels, AVChannelLayout* out);
// Opens a plain local file with the file protocol only and reads its
// streams' description. 0, or an OVDecoderError with why. A read that
// failed on the way (a system error, not the file's end) is a failed read,
// whatever the bytes up to it were: OV_DECODER_ERR_FILE, "could not be
// read", and *readFailure its code; also when the file opened all the
// same, whose description may then be wrong. Closed with closeFormat.
int openFormat(const std::string& path, AVFormatContext** out, std::string* why, int* readFailure = nullptr);
void closeFormat(AVFormatContext** fmt);
// Samples a decoder gives before a stream's sound where the file cannot say
// so: a raw AC-3 stream's first block overlaps nothing, so every encoder
// starts the sound 256 samples in. 0 for other streams (their containers
// mark the encoder's delay for the demuxer to skip).
int64_t leadInSamples(const AVFormatContext* fmt, const AVStream* st);
// The failure a test set on the reads of path at that byte (OVReadFault.h);
// 0 when none.
int injectedReadFault(const std::string& path, int64_t position);
// The byte from which a test makes every read of path's bytes fail, or -1.
int64_t injectedFileFault(const std::string& path);

} // namespace ovav
