#include "LVProjectRead.h"

#include "CLVSlideshowManager.h"

#include <OVUI/OVMainThread.h>

LVProjectRead::LVProjectRead(const QString& path, CLVRcLibrary* library, std::function<void(Result&)> landed)
    : m_then(std::move(landed))
{
    m_worker = std::thread([this, file = path.toUtf8(), library] {
        bool recovered = false;
        m_result.read =
            CLVSlideshowManager::readSlideshows(file.constData(), library, &m_result.shows, &recovered, &m_stop);
        m_result.recovered = recovered;
        for (const std::unique_ptr<CLVSlideshow>& show : m_result.shows)
            if (!m_stop.load())
                m_result.slidesGone = show->updateSlide() || m_result.slidesGone;
        // This object is alive until the worker is joined, so the call's
        // guard can be made here; it runs only while the object lives.
        OVPerformOnMainThread(this, [this] {
            if (m_worker.joinable())
                m_worker.join();
            if (m_then)
                m_then(m_result);
        });
    });
}

LVProjectRead::~LVProjectRead()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}
