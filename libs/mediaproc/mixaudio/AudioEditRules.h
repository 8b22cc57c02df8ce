#pragma once
// The cut and fade rules shared by the edit source and the free functions.
#include "COVAudioEditContext.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <cstdint>
#include <limits>

struct OVResampleContext;

namespace blendavo::detail {

constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

// The cut end in source time; a negative cut end is the source's end, and a
// source of unknown length has no end.
int64_t resolvedCutEnd(const COVAudioEditContext& settings, IOVDecoderInterface* source);

// Duration of a frame's data in ticks (0 for a frame of unknown format).
int64_t frameDuration(const COVAudioFrame* frame);

// Keeps a frame only inside the cut span and re-bases its stamp. With
// allowance, frames starting up to one frame after the cut end still play
// and the end rewinds the source to 0; without it the end leaves the source
// where it is. Null at the end of the span or when the source runs dry.
COVAudioFrame* cutFrame(COVAudioFrame* frame, IOVDecoderInterface* source, const COVAudioEditContext& settings,
                        bool allowance);

// Converters kept by the caller between frames, or made for one frame when
// keep is false.
struct FadeConverters {
    bool keep = false;
    OVResampleContext* toS16 = nullptr;
    OVResampleContext* back = nullptr;
    int rate = 0, format = -1, channels = 0;
    bool warned = false; // one log line per source, not one per frame
    void release();
};

// Scales a (re-based) frame by the fade gain at its stamp.
void fadeFrame(COVAudioFrame* frame, IOVDecoderInterface* source, const COVAudioEditContext& settings,
               FadeConverters& converters);

// Multiplies every 16-bit sample by gain, truncating toward zero.
void scaleS16(COVAudioFrame* frame, double gain);

} // namespace blendavo::detail
