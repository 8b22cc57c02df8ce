#include "LVProjectRead.h"

#include "CLVSlideshowManager.h"

#include <OVCoreLib/COVObject.h>
#include <OVUI/OVMainThread.h>

LVProjectRead::LVProjectRead(const QString& path, CLVRcLibrary* library, std::function<void(Result&)> landed)
    : m_then(std::move(landed))
{
    // Logged at both ends: a quit during a long read is seen to stop it.
    COVObject::LogMessage(OV_LOG_INFO, "Vozudodiv:reading the project %s", path.toUtf8().constData());
    m_worker = std::thread([this, file = path.toUtf8(), library] {
        bool recovered = false;
        m_result.read =
            CLVSlideshowManager::readSlideshows(file.constData(), library, &m_result.shows, &recovered, &m_stop);
        m_result.recovered = recovered;
        for (const std::unique_ptr<CLVSlideshow>& show : m_result.shows)
            if (!m_stop.load())
                m_result.slidesGone = show->updateSlide() || m_result.slidesGone;
        if (m_stop.load())
            COVObject::LogMessage(OV_LOG_INFO, "Vozudodiv:the read of the project %s was stopped", file.constData());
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
