#pragma once
// The container being written: a hidden temporary file beside the output
// path that becomes the output only when complete (rename), and is removed
// otherwise. Packets of both streams go through one lock, so the video and
// audio threads may write at the same time.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "OVCoreLib/COVFileManager.h"

#include <cstdint>
#include <mutex>
#include <string>

class COVOutputFile {
public:
    COVOutputFile() = default;
    COVOutputFile(const COVOutputFile&) = delete;
    COVOutputFile& operator=(const COVOutputFile&) = delete;
    ~COVOutputFile(); // removes the temporary file unless completed

    // Makes the temporary file and the container; false with the reason.
    bool create(const std::string& path, const std::string& muxer, std::string* error);
    // Whether encoders must put their headers in extradata.
    bool needsGlobalHeader() const;
    // Whether the container stamps its sound. AVI does not: its sound plays
    // from the file's start and its pictures by their count, so nothing in
    // it can start before the first picture.
    bool stampsSound() const;
    // A stream for an opened encoder; its index, or -1.
    int addStream(const AVCodecContext* encoder, std::string* error);
    // Opens the file (local files only) and writes the header. dvd: 2048-byte
    // packs at the DVD mux rate.
    bool start(bool dvd, std::string* error);
    // Takes the packet (its time stamps in encoderBase); false with the reason.
    bool write(AVPacket* packet, int stream, AVRational encoderBase, std::string* error);
    // Trailer, close, and rename onto the output path.
    bool complete(std::string* error);
    // Closes and removes the temporary file.
    void discard();

    int64_t completedSize() const { return m_completedSize; }

private:
    void closeContext();

    std::mutex m_lock;
    std::string m_path;
    std::string m_tempPath;
    COVWriterHold m_tempHold; // kept until the file is moved into place or dropped
    AVFormatContext* m_format = nullptr;
    bool m_started = false;
    int64_t m_completedSize = 0;
};
