#pragma once
// DVD-Video output: an MPEG-2 program stream (".mpg") with one MPEG-2 video
// encoder and one AC-3 audio encoder at 48 kHz stereo, ready for dvdauthor.
//
// The norm picks the picture size and frame rate of the used settings:
// NTSC (0) 720 x 480 at 30000/1001, PAL (1) 720 x 576 at 25. The aspect
// (0 4:3, 1 16:9) is the display aspect the converter signals; the picture
// size does not change with it. Starts as NTSC, 16:9, audio encoder 0.
#include "COVMuxerContext.h"

class OVCODECS_EXPORT COVDVDMuxerContext : public COVMuxerContext {
public:
    // The values of the production's OVPixAspect and OVNorm.
    static constexpr int kAspect4x3 = 0;
    static constexpr int kAspect16x9 = 1;
    static constexpr int kNormNTSC = 0;
    static constexpr int kNormPAL = 1;

    COVDVDMuxerContext();
    COVDVDMuxerContext(const COVDVDMuxerContext& other) = default;
    ~COVDVDMuxerContext() override;

    // false (nothing changes) for a value other than 0 or 1.
    bool setUsedPixAspect(int aspect);
    bool setUsedNorm(int norm);
    // Index among the audio encoders (0: AC-3); false outside the list.
    bool setUsedAudioCodecs(int index);

    int getUsedPixAspect() const { return m_aspect; }
    int getUsedNorm() const { return m_norm; }
    // Display aspect as width : height (4:3 or 16:9).
    OVRational getUsedDisplayAspect() const;

private:
    int m_aspect = kAspect16x9;
    int m_norm = kNormNTSC;
};
