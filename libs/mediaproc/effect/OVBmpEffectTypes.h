#pragma once
// Types shared by the bitmap effects and their callers.

#define FILTRANO_EXPORT __attribute__((visibility("default")))

// An effect's id is its catalogue index. Project files store it, so these
// values are fixed for good.
typedef int OVBmpEffectID;
enum : OVBmpEffectID {
    OVBmpEffectGray = 0,
    OVBmpEffectInvert = 1,
    OVBmpEffectBrightness = 2,
    OVBmpEffectContrast = 3,
    OVBmpEffectGamma = 4,
    OVBmpEffectSepia = 5,
    OVBmpEffectEmboss = 6,
    OVBmpEffectFlipHorizontally = 7,
    OVBmpEffectFlipVertically = 8,
    OVBmpEffect3DGrid = 9,
    OVBmpEffectPosterization = 10,
    OVBmpEffectSolarization = 11,
    OVBmpEffectThreshold = 12,
    OVBmpEffectVideo = 13,
    OVBmpEffectHalftone = 14,
    OVBmpEffectNone = 15,
};

// Colour bytes a table effect changes (a bit mask).
typedef int OVPixelChannel;
enum : OVPixelChannel {
    OVPixelChannelByte0 = 1,
    OVPixelChannelByte2 = 2,
    OVPixelChannelByte1 = 4,
    OVPixelChannelAll = OVPixelChannelByte0 | OVPixelChannelByte1 | OVPixelChannelByte2,
};

enum {
    kOVBmpEffectMaxParams = 4,
    kOVBmpEffectParamNameSize = 64, // bytes, terminating zero included
};

// The pixels an effect works on. Every pixel is 4 bytes: bytes 0, 1 and 2 are
// colour (red, green, blue in the engine's pictures), byte 3 is not a colour.
// Both buffers belong to the caller and hold m_nHeight rows of
// m_nstrideWidth bytes, of which the first m_nWidth pixels are touched.
struct OVBmpEffectInfo {
    unsigned char* m_data = nullptr;    // input, required
    unsigned char* m_outData = nullptr; // output; null (or m_data) works in place
    unsigned m_nstrideWidth = 0;        // bytes from one row to the next, at least 4 * m_nWidth
    unsigned m_nWidth = 0;              // pixels per row
    unsigned m_nHeight = 0;             // rows
};
