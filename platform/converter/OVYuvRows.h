#pragma once
// RGBX pictures into limited-range YUV 4:2:0, the input our encoders take,
// with the numbers libswscale's bicubic conversion gives (within a step of
// rounding): luma from each pixel; chroma from each pair of pixels side by
// side, then a bicubic filter down the columns, centred between two rows.
// Done over a band of chroma rows, so that a frame can be split across
// threads; each band reads the picture only. Internal to the converter.
#include <cstdint>

enum class OVYuvMatrix { BT601, BT709 };

struct OVYuvPlanes {
    uint8_t* data[3];   // Y, U, V
    int lineSize[3];
};

// Whether a picture of this size can go through OVRgbxToYuv420Rows: even
// sides of 16 and more.
bool OVYuv420Fits(int width, int height);

// Chroma rows [c0, c1) of the frame and luma rows [2 c0, 2 c1); width and
// height even (OVYuv420Fits); bytes R, G, B, X per pixel.
void OVRgbxToYuv420Rows(const uint8_t* rgbx, int lineSize, int width, int height, OVYuvMatrix matrix,
                        const OVYuvPlanes& out, int c0, int c1);
