#pragma once
// Writes PCM audio frames into an audio file described by a muxer context
// (an audio-only container such as MP3, AC-3, WAV; video encoders of the
// context are ignored). The used audio encoder of the context, with its used
// sample rate, channel count and bitrate, is the output; frames of any rate,
// channel count and 8/16-bit format are converted to it.
//
// The file is written under a hidden temporary name in the same folder and
// appears at path, complete, only when Close runs (or the muxer is deleted,
// which closes it). A file that was at path stays whole until then, and
// after a failure. A caller that reads the file before deleting the muxer
// calls Close first.
//
// writeAudioFrame and Close may be called from different threads (capture
// thread, main thread); calls are serialised inside.
#include "COVAudioFrame.h"
#include "COVMuxerContext.h"

#include <memory>

class OVCODECS_EXPORT COVMuxer : public COVObject {
public:
    // The context is read during construction only. Failures (unknown or
    // unsupported container or encoder, settings the encoder refuses, folder
    // not writable) are logged; IsOpen then answers false.
    COVMuxer(const char* path, const COVMuxerContext* context);
    COVMuxer(const COVMuxer&) = delete;
    COVMuxer& operator=(const COVMuxer&) = delete;
    ~COVMuxer() override;

    bool IsOpen() const;
    // Why opening or writing failed; "" while all is well.
    const char* GetLastError() const;

    // Encodes the frame's samples; the frame stays the caller's. False when
    // the muxer is not open, already closed, the frame is unusable, or
    // encoding fails (the muxer then refuses further frames).
    bool writeAudioFrame(const COVAudioFrame* frame);
    // Flushes the encoder, completes the file and moves it to path. True
    // when the file is complete there; later calls answer the same. With no
    // sound written the file holds one frame of silence, so it still plays.
    bool Close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
