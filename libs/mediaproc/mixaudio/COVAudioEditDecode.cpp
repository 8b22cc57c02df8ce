#include "COVAudioEditDecode.h"

#include "AudioEditRules.h"

#include <algorithm>

using namespace blendavo::detail;

COVAudioEditDecode::COVAudioEditDecode(IOVDecoderInterface* source, bool clone, const COVAudioEditContext& settings)
    : m_settings(settings)
    , m_converters(new FadeConverters)
{
    m_converters->keep = true;
    if (source) {
        m_source = clone ? source->Clone() : source;
        m_ownsSource = clone && m_source;
    }
    if (m_source) {
        m_sampleRate = m_source->GetAudioSampleRate();
        m_channels = m_source->GetAudioSampleChannel();
        m_sampleFormat = m_source->GetAudioSampleFormat();
    }
}

COVAudioEditDecode::~COVAudioEditDecode()
{
    if (m_ownsSource)
        delete m_source;
    m_converters->release();
    delete m_converters;
}

int COVAudioEditDecode::GetAudioBitrate()
{
    return OVGetBitsPerSampleFormat(m_sampleFormat) / 8 * m_channels * m_sampleRate;
}

int64_t COVAudioEditDecode::GetAudioLength()
{
    if (!m_source)
        return 0;
    if (!m_settings.getIsCut())
        return m_source->GetAudioLength();
    const int64_t ce = resolvedCutEnd(m_settings, m_source);
    if (ce == kNoEnd)
        return 0;
    return std::max<int64_t>(ce - m_settings.getCutStart(), 0);
}

IOVDecoderInterface* COVAudioEditDecode::Clone()
{
    auto* copy = new COVAudioEditDecode(m_source, m_ownsSource, m_settings);
    copy->m_sampleRate = m_sampleRate;
    copy->m_channels = m_channels;
    copy->m_sampleFormat = m_sampleFormat;
    return copy;
}

bool COVAudioEditDecode::StartDecoder()
{
    m_pastSpan = false;
    if (m_source)
        m_source->StartDecoder();
    return true;
}

bool COVAudioEditDecode::SeekMediaFile(int64_t t)
{
    if (!m_source)
        return true;
    int64_t position = t;
    m_pastSpan = false;
    if (m_settings.getIsCut()) {
        position = m_settings.getCutStart() + t;
        const int64_t fileLength = m_source->GetFileLength();
        if (position > resolvedCutEnd(m_settings, m_source) || (fileLength > 0 && position > fileLength)) {
            // Past the span is its end: the source waits at 0 for the pull
            // after it, which starts the span again.
            position = 0;
            m_pastSpan = true;
        }
    }
    m_source->SeekMediaFile(position);
    return true;
}

COVAudioFrame* COVAudioEditDecode::GetNextAudioFrame()
{
    if (!m_source)
        return nullptr;
    if (m_pastSpan) {
        m_pastSpan = false;
        return nullptr;
    }
    COVAudioFrame* frame = m_source->GetNextAudioFrame();
    if (!frame) {
        // The source's own end is the end of a clip cut "to the end": start
        // again from 0 on the next pull, as after an explicit cut end.
        m_source->SeekMediaFile(0);
        return nullptr;
    }
    frame = cutFrame(frame, m_source, m_settings, true);
    if (!frame)
        return nullptr;
    fadeFrame(frame, m_source, m_settings, *m_converters);
    return frame;
}

bool COVAudioEditDecode::AudioStreamValidate()
{
    // Opens the wrapped source (its container, its decoder) on the calling
    // thread; a clip answers as one that can play whatever it finds.
    if (m_source && !m_source->AudioStreamValidate())
        m_unreadable = true;
    return true;
}

COVAudioEditDecode* createAudioEditDecodeByContext(IOVDecoderInterface* source, bool clone,
                                                   const COVAudioEditContext& settings)
{
    return new COVAudioEditDecode(source, clone, settings);
}

bool seekAudioFrame(int64_t t, IOVDecoderInterface* source, const COVAudioEditContext* settings)
{
    if (!source || !settings)
        return false;
    source->SeekMediaFile(settings->getIsCut() ? t + settings->getCutStart() : t);
    return true;
}

COVAudioFrame* getNextAudioFrameByContext(IOVDecoderInterface* source, const COVAudioEditContext* settings)
{
    if (!source || !settings)
        return nullptr;
    COVAudioFrame* frame = source->GetNextAudioFrame();
    if (!frame)
        return nullptr;
    frame = cutFrame(frame, source, *settings, false);
    if (!frame)
        return nullptr;
    FadeConverters conv; // made and freed for this frame
    fadeFrame(frame, source, *settings, conv);
    return frame;
}
