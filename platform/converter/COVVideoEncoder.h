#pragma once
// The video encoder of one conversion and the picture conversion feeding it.
// convert() runs on one thread of the conversion, send() on the encoding thread;
// they share nothing but the settings fixed by open(). Pictures of the
// encoder's size going into YUV 4:2:0 are converted by our own rows over a
// few threads; any other picture by libswscale.
#include "COVBandWorkers.h"
#include "OVConverterSettings.h"
#include "OVYuvRows.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
}

#include <functional>
#include <memory>
#include <string>

struct SwsContext;

class COVVideoEncoder {
public:
    using PacketSink = std::function<bool(AVPacket*, std::string*)>;

    COVVideoEncoder() = default;
    COVVideoEncoder(const COVVideoEncoder&) = delete;
    COVVideoEncoder& operator=(const COVVideoEncoder&) = delete;
    ~COVVideoEncoder();

    // Frees the encoder and its buffers (after the last packet is written).
    void close();
    bool open(const OVVideoPlan& plan, const OVVideoTarget& target, bool globalHeader, std::string* error);
    const AVCodecContext* context() const { return m_encoder; }
    AVRational timeBase() const { return m_encoder->time_base; }

    // A new frame in the encoder's size and pixel format made from RGBX
    // pixels at their own size (which may differ from picture to picture);
    // null on failure.
    AVFrame* convert(const uint8_t* pixels, int lineSize, int width, int height, std::string* error);
    // A black frame, for a source picture that is empty.
    AVFrame* black(std::string* error);
    // Encodes the frame (null: flush) and hands every packet to the sink.
    bool send(const AVFrame* frame, const PacketSink& sink, std::string* error);

private:
    AVFrame* newFrame(std::string* error);
    bool makeFramePool();
    AVFrame* convertInBands(const uint8_t* pixels, int lineSize, std::string* error);

    AVCodecContext* m_encoder = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    // The scaler reads whole blocks past a row's end and beyond the last
    // row: a picture to scale is copied into this padded frame first.
    AVFrame* m_source = nullptr;
    // Set when the encoder takes 4:2:0 at a size our rows convert.
    std::unique_ptr<COVBandWorkers> m_bands;
    OVYuvMatrix m_matrix = OVYuvMatrix::BT601;
    // The encoder's input pictures, reused once the encoder lets them go.
    static constexpr int kFrameAlign = 64;
    AVBufferPool* m_framePool = nullptr;
    ptrdiff_t m_frameLines[4] = {};
};
