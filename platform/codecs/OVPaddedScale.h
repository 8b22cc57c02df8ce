#pragma once
// swscale writes whole SIMD blocks, past the end of a row and of the last
// row, wherever a row is not a multiple of its block: its destination must
// have the aligned rows and tail padding of av_frame_get_buffer. Callers
// whose buffers are packed rows (a QImage, a frame of width x 4 bytes a row)
// convert through these. Not part of the framework's interface: FFmpeg
// types appear here.
#include "OVCodecs/OVCodecsExport.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace ovav {

// A frame of its own for a scaler's output, reused while format and size
// stay; freed with av_frame_free.
class OVCODECS_EXPORT PaddedScale {
public:
    PaddedScale() = default;
    PaddedScale(const PaddedScale&) = delete;
    PaddedScale& operator=(const PaddedScale&) = delete;
    ~PaddedScale();

    // Runs sws over srcHeight rows of src into the padded frame, of format
    // and width x height (the scaler's output), and copies the picture into
    // dst's planes of dstStride bytes a row. False when the frame cannot be
    // had or the scaler did not give every row; dst is then left unfinished.
    bool run(SwsContext* sws, const uint8_t* const src[], const int srcStride[], int srcHeight, AVPixelFormat format,
             int width, int height, uint8_t* const dst[], const int dstStride[]);
private:
    AVFrame* frameFor(AVPixelFormat format, int width, int height);

    AVFrame* m_frame = nullptr;
};

} // namespace ovav
