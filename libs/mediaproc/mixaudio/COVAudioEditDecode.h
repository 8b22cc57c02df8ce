#pragma once
// A media source that plays one music clip trimmed and faded: it passes the
// frames of a wrapped source through, keeps only the cut span, re-bases the
// time stamps so that the span starts at 0, and scales the samples inside the
// fades. Frames returned are the wrapped source's own frames, changed in
// place; they belong to that source. One consumer thread; no locks.
#include "BlendavoExport.h"
#include "COVAudioEditContext.h"
#include "OVCodecs/COVOwnSource.h"

#include <atomic>

namespace blendavo::detail {
struct FadeConverters;
}

class BLENDAVO_EXPORT COVAudioEditDecode : public COVOwnAudioSource {
public:
    // With clone set the source's Clone() is wrapped and owned; otherwise the
    // source itself is wrapped and stays the caller's. Null gives a source
    // with nothing to play.
    COVAudioEditDecode(IOVDecoderInterface* source, bool clone, const COVAudioEditContext& settings);
    COVAudioEditDecode(const COVAudioEditDecode&) = delete;
    COVAudioEditDecode& operator=(const COVAudioEditDecode&) = delete;
    ~COVAudioEditDecode() override;

    int getSampleRate() const { return m_sampleRate; }
    int getChannel() const { return m_channels; }
    int getSampleFormat() const { return m_sampleFormat; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    void setChannel(int channels) { m_channels = channels; }
    void setSampleFormat(int format) { m_sampleFormat = format; }
    const COVAudioEditContext& getEditContext() const { return m_settings; }
    IOVDecoderInterface* getSource() const { return m_source; }

    int GetAudioStreamCount() override { return m_channels; }
    int64_t GetVideoTimeStamp(int64_t) override { return 0; }
    int GetAudioSampleRate() override { return m_sampleRate; }
    int GetAudioSampleChannel() override { return m_channels; }
    int GetAudioSampleFormat() override { return m_sampleFormat; }
    int GetAudioBitrate() override;
    // Length of the cut span (the whole source when not cut).
    int64_t GetAudioLength() override;
    int64_t GetFileLength() override { return GetAudioLength(); }
    // Same settings; an owned wrapped source is cloned again for the copy.
    IOVDecoderInterface* Clone() override;
    // Null at the end of the span; the next pull starts the span again.
    COVAudioFrame* GetNextAudioFrame() override;
    // t is span time. A position past the span is its end: the next pull
    // gives null, and the one after starts the span again.
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override;
    // Opens the wrapped source now (its first pull then reads no head);
    // always true.
    bool AudioStreamValidate() override;
    // The wrapped source could not be opened (its file gone, unreadable, or
    // without sound): the clip plays as silence. Read from any thread.
    bool isUnreadable() const { return m_unreadable.load(); }
    // The wrapped source's: it gave silence or its end in place of sound.
    bool IsAudioReadShort() override { return m_source && m_source->IsAudioReadShort(); }
    bool IsAudioReadFailed() const override { return m_source && m_source->IsAudioReadFailed(); }

private:
    IOVDecoderInterface* m_source = nullptr;
    bool m_ownsSource = false;
    int m_sampleRate = OV_SYSTEM_SAMPLE_RATE;
    int m_channels = OV_SYSTEM_CHANNELS;
    int m_sampleFormat = OV_SAMPLE_FMT_S16;
    COVAudioEditContext m_settings;
    // Kept across frames: to 16-bit for the fades, and back again.
    blendavo::detail::FadeConverters* m_converters = nullptr;
    bool m_pastSpan = false; // sought past the span: the next pull is its end
    std::atomic<bool> m_unreadable{false};
};

// A new edit source as by the constructor; the caller owns it.
BLENDAVO_EXPORT COVAudioEditDecode* createAudioEditDecodeByContext(IOVDecoderInterface* source, bool clone,
                                                                   const COVAudioEditContext& settings);

// The same rules on a plain source. seekAudioFrame positions the source at
// span time t (no bound check); false for a null source or settings.
BLENDAVO_EXPORT bool seekAudioFrame(int64_t t, IOVDecoderInterface* source, const COVAudioEditContext* settings);
// The source's next frame cut, re-based and faded; null for null arguments
// and at the end of the span, where the source is left where it is.
BLENDAVO_EXPORT COVAudioFrame* getNextAudioFrameByContext(IOVDecoderInterface* source,
                                                         const COVAudioEditContext* settings);

namespace blendavo {
// Fade gain of a frame starting at span time t, or a negative value when the
// frame is outside both fades. A fade of length 0 (or less) is no fade; the
// gain is kept within 0..1. span < 0 means unknown (no fade-out).
BLENDAVO_EXPORT double fadeGain(int64_t t, int64_t span, int64_t fadeIn, int64_t fadeOut);
} // namespace blendavo
