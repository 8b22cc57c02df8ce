#include "CSegueloDecode.h"

#include "CSeguelo.h"
#include "CSegueloFactory.h"
#include "CSegueloFrame.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

struct CSegueloDecode::OwnedParam {
    explicit OwnedParam(CSegueloParam* p) : param(p) {}
    ~OwnedParam()
    {
        delete param->getFrameA();
        delete param->getFrameB();
        delete param->getOutFrame();
        delete param;
    }
    CSegueloParam* param;
};

namespace {

// Bytes of silence for one audio frame's 261 224 ticks at 176 400 bytes a
// second: 4 607.99 in single precision, truncated, up to whole 2-byte samples.
int silentFrameBytes()
{
    const int bytes = static_cast<int>(176400.0f * static_cast<float>(OV_SYSTEM_AUDIO_FRAME_TICKS) / 10000000.0f);
    return (bytes + 1) & ~1;
}

} // namespace

CSegueloDecode::CSegueloDecode(const char* name, const QImage& a, const QImage& b)
{
    init();
    m_transition = CSegueloFactory::GetTransitionFactory()->allocTransition(name);
    setImageAB(a, b);
}

CSegueloDecode::CSegueloDecode(const char* name, const QImage& a, const QImage& b, int width, int height)
{
    init();
    if (width > 0 && height > 0) {
        m_codecWidth = width;
        m_codecHeight = height;
    }
    m_transition = CSegueloFactory::GetTransitionFactory()->allocTransition(name);
    setImageAB(a, b);
}

CSegueloDecode::CSegueloDecode(int index, const QImage& a, const QImage& b)
{
    init();
    m_transition = CSegueloFactory::GetTransitionFactory()->allocTransition(index);
    setImageAB(a, b);
}

CSegueloDecode::CSegueloDecode(const char* name)
{
    init();
    m_transition = CSegueloFactory::GetTransitionFactory()->allocTransition(name);
}

CSegueloDecode::CSegueloDecode(int index)
{
    init();
    m_transition = CSegueloFactory::GetTransitionFactory()->allocTransition(index);
}

CSegueloDecode::CSegueloDecode(const CSegueloDecode& other)
    : COVOwnSource()
{
    init();
    m_transition = other.m_transition ? other.m_transition->clone() : nullptr;
    m_frameRate = other.m_frameRate;
    m_length = other.m_length;
    m_codecWidth = other.m_codecWidth;
    m_codecHeight = other.m_codecHeight;
    updateFrameCount();
}

CSegueloDecode::~CSegueloDecode()
{
    CSegueloFactory::GetTransitionFactory()->releaseTransition(m_transition);
}

void CSegueloDecode::init()
{
    m_audioFrame.SetDecodeFormat(OV_SYSTEM_SAMPLE_RATE, OV_SAMPLE_FMT_S16, OV_SYSTEM_CHANNELS);
    m_audioFrame.SetDecodeDataSize(silentFrameBytes());
    updateFrameCount();
}

void CSegueloDecode::updateFrameCount()
{
    const auto count = static_cast<int64_t>(m_frameRate * static_cast<double>(m_length) / 10000000.0 + 1.0);
    m_param.setTransitionLength(count);
    if (m_demo)
        m_demo->param->setTransitionLength(count);
}

void CSegueloDecode::setLength(int64_t ticks)
{
    m_length = std::max<int64_t>(ticks, 0);
    updateFrameCount();
}

void CSegueloDecode::setFramerate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0) {
        LogMessage(OV_LOG_WARNING, "Seguelo: frame rate %f refused, keeping %f", rate, m_frameRate);
        return;
    }
    m_frameRate = rate;
    updateFrameCount();
}

bool CSegueloDecode::setImageAB(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return false;
    COVVideoFrame scratch(m_codecWidth, m_codecHeight, OV_PIX_FMT_RGB32);
    auto fit = [&](const QImage& picture) {
        scratch.FillBlack();
        if (QPainter* p = scratch.GetGraphicContextRef()) {
            const COVRectEx r = CSeguelo::adjustRect(COVSizeEx(picture.width(), picture.height()),
                                                     COVSizeEx(m_codecWidth, m_codecHeight));
            p->drawImage(CSeguelo::toQtRect(r, m_codecHeight), picture);
            scratch.ReleaseGraphicContextRef(p);
        }
        return std::make_unique<CSegueloFrame>(&scratch, false);
    };
    m_frameA = fit(a);
    m_frameB = fit(b);
    m_param.setFrameA(m_frameA.get());
    m_param.setFrameB(m_frameB.get());
    if (!m_outVideoFrame) {
        m_outVideoFrame = std::make_unique<COVVideoFrame>(m_codecWidth, m_codecHeight, OV_PIX_FMT_RGB32);
        m_outFrame = std::make_unique<CSegueloFrame>(m_outVideoFrame.get(), true);
        m_param.setOutFrame(m_outFrame.get());
    }
    return true;
}

void CSegueloDecode::traisitionMallocCallback(int width, int height, unsigned char** buffer, int, void* user)
{
    if (user)
        static_cast<CSegueloDecode*>(user)->traisitionParamMallocCallback(width, height, buffer);
}

void CSegueloDecode::traisitionParamMallocCallback(int width, int height, unsigned char** buffer)
{
    // The codec frame's rows are width x 4 bytes, the stride asked for.
    m_demoOutVideoFrame = std::make_unique<COVVideoFrame>(width, height, OV_PIX_FMT_RGB32);
    if (buffer)
        *buffer = m_demoOutVideoFrame->GetPanelData(0);
}

bool CSegueloDecode::buildDemo()
{
    if (m_demo)
        return true;
    CSegueloParam* param = CSegueloFactory::GetTransitionFactory()->getDemoTransitionParam(traisitionMallocCallback, this);
    if (!param || !m_demoOutVideoFrame) {
        if (param)
            OwnedParam discard(param);
        return false;
    }
    m_demo = std::make_unique<OwnedParam>(param);
    updateFrameCount();
    return true;
}

COVVideoFrame* CSegueloDecode::GetNextVideoFrame()
{
    if (!m_transition)
        return nullptr;
    int64_t t = 0;
    if (m_restart && !m_lastFrame) {
        m_restart = false;
    } else if (m_lastFrame) {
        const int64_t s = m_lastFrame->GetTimestamp();
        if (s >= GetFileLength()) {
            m_restart = true;
            m_lastFrame = nullptr;
            return nullptr;
        }
        if (m_advance) {
            t = s + static_cast<int64_t>((1.0 / m_frameRate) * 10000000.0);
        } else {
            t = s;
            m_advance = true;
        }
    }
    t = std::min(t, m_length);
    const auto pos = static_cast<int64_t>(static_cast<double>(t) / 10000000.0 * m_frameRate);

    CSegueloParam* param = &m_param;
    COVVideoFrame* frame = m_outVideoFrame.get();
    if (!m_frameA) {
        if (!buildDemo())
            return nullptr;
        param = m_demo->param;
        frame = m_demoOutVideoFrame.get();
    }
    param->setCurPos(std::clamp<int64_t>(pos, 0, std::max<int64_t>(param->getTransitionLength() - 1, 0)));
    m_transition->excuteTransition(param);
    frame->SetTimestamp(t);
    m_lastFrame = frame;
    return frame;
}

COVAudioFrame* CSegueloDecode::GetNextAudioFrame()
{
    if (m_audioTime > GetAudioLength()) {
        m_audioTime = 0;
        return nullptr;
    }
    m_audioTime += OV_SYSTEM_AUDIO_FRAME_TICKS;
    m_audioFrame.SetTimestamp(m_audioTime);
    return &m_audioFrame;
}

bool CSegueloDecode::SeekMediaFile(int64_t t)
{
    t = std::max<int64_t>(t, 0);
    m_advance = false;
    if (!m_lastFrame) {
        if (m_frameA)
            m_lastFrame = m_outVideoFrame.get();
        else if (buildDemo())
            m_lastFrame = m_demoOutVideoFrame.get();
    }
    if (t == 0) {
        m_restart = true;
        m_lastFrame = nullptr;
    } else if (m_lastFrame) {
        m_lastFrame->SetTimestamp(t);
    }
    m_audioTime = t;
    return true;
}
