#pragma once
// A media file as a media source, decoded with FFmpeg.
//
// Audio rule (every caller relies on it): whatever the file holds, audio
// frames are 44 100 Hz, 2 channels, 16-bit signed interleaved PCM
// (OVSampleFormat 1) in frames of 1152 sample frames (4608 bytes); only the
// last frame of the stream may be shorter. Each audio frame is stamped with
// the time after its last sample, so the first frame after a start or a
// seek to t carries t + 261 224 ticks (the system's own sources do the same).
// Mono is copied to both channels, more channels are mixed down. The stream
// lasts at least GetAudioLength(): where the file's samples end earlier
// (encoder padding, a cut-off file) silence fills up to it. Sound missing
// inside the stream where the container stamps its packets (a damaged span
// the codec cannot decode) is silence too: what follows it plays at the
// time its stamps give, not early. A read that fails part-way ends the file's
// samples as its end does, with a log line; IsAudioReadShort() then tells
// whether a consumer took silence past where the sound stopped, and
// IsAudioReadFailed() whether a failed read stopped it.
//
// Video frames are pixel format 30 (R, G, B, X with X = 255), at the coded
// size of the stream, stamped with their presentation time. Times are ticks
// of 100 ns counted from the start of the file.
//
// Video and audio have independent positions. A pull that returns null ends
// the stream; the following pull starts again at time 0 (the same rewinding
// as the system's own sources). SeekMediaFile(t) positions both so that the
// next audio frame starts with the sample at t and the next video frame is
// the one shown at t.
//
// Music files (audio only) last as long as their sound, measured from the
// packets with the encoder's delay and padding left out (OVSoundMeasure.h).
// The measure is never made by the decoder itself: until it is known,
// GetAudioLength() and GetFileLength() answer the container's length
// (within OV_MAX_STORED_TICKS), and a file whose measure finds its times
// unusable fails from then on (getLastError() non-zero, pulls give null).
//
// What an open reads of the file's head (its streams and their lengths, for
// an MP4 the whole index) is kept by path and the file's whole stamp
// (OVMediaHead.h). A copy (Clone) of a music file's decoder, and a
// decoder made with FromKnownHead, take it from there and read nothing of
// the file; such a decoder opens its own demuxer at its first pull, and
// StartDecoder and SeekMediaFile only note the position until then. Until
// that pull such a decoder follows its file: replaced or rewritten (its
// stamp changed), it answers as a decoder made now would. A copy of a file
// replaced since its decoder read it takes the new file's head.
//
// Only plain local files are opened (FFmpeg's "file" protocol; no network,
// no devices, no pipes). getLastError() is 0 when the file opened with at
// least one audio or video stream that can be decoded; otherwise the
// decoder stays usable as an empty source (every pull gives null) and
// getLastErrorText() says why. A read that fails while the file is opened
// (a system error, not its end) is a failed read, not a verdict on the
// file: OV_DECODER_ERR_FILE, "could not be read: <the system's reason>",
// IsAudioReadFailed() true, and nothing of the file is kept, so that the
// next open reads it again; a file that opens all the same keeps nothing
// of what that open read. One thread at a time.
#include "IOVDecoderInterface.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

enum OVDecoderError {
    OV_DECODER_OK = 0,
    OV_DECODER_ERR_FILE = 1,       // missing, not a regular file, or unreadable
    OV_DECODER_ERR_FORMAT = 2,     // not a media file FFmpeg recognises
    OV_DECODER_ERR_NO_STREAM = 3,  // no audio or video stream
    OV_DECODER_ERR_CODEC = 4,      // streams present but none can be decoded
};

class OVCODECS_EXPORT COVDecoder : public IOVDecoderInterface {
public:
    explicit COVDecoder(const char* path);
    // For the main thread: reads nothing of the file (one stat). Where its
    // head is not known yet it is queued for the head reader and, until it
    // comes, the decoder answers as one without streams (lengths 0); a pull
    // before then reads it on the pulling thread.
    struct FromKnownHead {};
    COVDecoder(const char* path, FromKnownHead);
    ~COVDecoder() override;
    COVDecoder(const COVDecoder&) = delete;
    COVDecoder& operator=(const COVDecoder&) = delete;

    int getLastError() const { return m_error; }
    // Why the file could not be used; empty when getLastError() is 0.
    const char* getLastErrorText() const { return m_errorText.c_str(); }

    int GetVideoStreamCount() override;
    const char* GetVideoStreamName(int index) override;
    int GetAudioStreamCount() override;
    const char* GetAudioStreamName(int index) override;
    int GetSubtitleStreamCount() override;
    const char* GetSubtitleStreamName(int index) override;
    int GetUnknownStreamCount() override;
    int GetVideoStreamFileIndex() override;
    int GetAudioStreamFileIndex() override;
    int GetSubtitleStreamFileIndex() override;
    int GetVideoStreamIndex() override;
    int GetAudioStreamIndex() override;
    int GetSubtitleStreamIndex() override;
    bool SetVideoStreamIndex(int index) override;
    bool SetAudioStreamIndex(int index) override;
    bool SetSubtitleStreamIndex(int index) override;
    bool VideoStreamValidate() override;
    bool AudioStreamValidate() override;
    bool SubtitleStreamValidate() override;
    double GetVideoTimebase() override;
    double GetAudioTimebase() override;
    double GetSubtitleTimebase() override;
    int64_t GetVideoTimeStamp(int64_t t) override;
    int64_t GetAudioTimeStamp(int64_t t) override;
    int64_t GetSubtitleTimeStamp(int64_t t) override;
    const char* GetVideoCodecName() override;
    int GetVideoCodecWidth() override;
    int GetVideoCodecHeight() override;
    int GetVideoDisplayWidth() override;
    int GetVideoDisplayHeight() override;
    bool IsinterlaceEncoded() override;
    double GetVideoFrameRate() override;
    int64_t GetVideoFrameDuration() override;
    int GetVideoFrameDen() override;
    int GetVideoFrameNum() override;
    int GetVideoBitrate() override;
    int64_t GetVideoLength() override;
    const char* GetAudioCodecName() override;
    // Rate, channels and format of the frames delivered: 44 100, 2, 1.
    int GetAudioSampleRate() override;
    int GetAudioSampleChannel() override;
    int GetAudioSampleFormat() override;
    // Coded bit rate of the file's audio in bits per second (PCM rate when unknown).
    int GetAudioBitrate() override;
    // Bytes per second of the delivered PCM: 176 400 when there is audio.
    int GetAudioBytesPerSec() override;
    int64_t GetAudioLength() override;
    const char* GetSubtitleCodecName() override;
    const char* GetFilePath() override;
    const char* GetFileName() override;
    int64_t GetFileLength() override;
    int64_t GetFileSize() override;
    bool IsvalidateMediaFile() override;
    bool IsDVD() override;
    IOVDecoderInterface* Clone() override;
    const char* getDecoderDescri() override;
    // The picture at a tenth of the video (at most 10 s in), decoded without
    // moving the video position; null without video.
    COVVideoFrame* getThumbnailFrame() override;
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
    COVSubtitleFrame* GetNextSubtitleFrame() override;
    bool SeekMediaFile(int64_t t) override;
    // Opens the decoders and positions both streams at 0. True when audio or
    // video can be produced.
    bool StartDecoder() override;
    bool IsAudioReadShort() override { return m_readShort; }
    bool IsAudioReadFailed() const override { return m_readFailed.load(); }

    struct Track;
    struct Info;

private:
    COVDecoder(const std::string& path, std::unique_ptr<Info> head);
    void fail(int code, const std::string& why);
    // Keeps what the open read for copies and decoders of the same file.
    void keepHead();
    // A decoder that has read nothing yet answers for its file as it is now.
    void followFile();
    // Takes the file's head once the head reader has it.
    void refreshHead();
    // Reads the head on the calling thread when it is still not known.
    void readHeadNow();
    // Applies a position noted before the demuxer was opened.
    void settlePosition();
    // Takes the file's measured sound once it is known.
    void refreshSound();
    void noteReadShort();

    std::string m_path;
    std::string m_name;
    int m_error = OV_DECODER_OK;
    std::string m_errorText;
    std::unique_ptr<Info> m_info;
    std::unique_ptr<Track> m_audio;
    std::unique_ptr<Track> m_video;
    std::unique_ptr<COVAudioFrame> m_audioFrame;
    std::unique_ptr<COVVideoFrame> m_videoFrame;
    std::unique_ptr<COVVideoFrame> m_thumbnail;
    bool m_thumbnailTried = false;
    bool m_headPending = false;          // made FromKnownHead before the head was known
    uint64_t m_headGeneration = UINT64_MAX;
    bool m_deferOpen = false;            // no demuxer of its own until the first pull
    int64_t m_pendingSeek = -1;
    bool m_readShort = false;
    std::atomic<bool> m_readFailed{false};
};
