/*
 * Copies a track item's placement: both times are copied by value, while the settings pointer is
 * only copied as a pointer, so a copy plays with the same borrowed edit settings.
 */
#include "COVAudioTrackContext.h"

COVAudioTrackContext::COVAudioTrackContext(const COVAudioTrackContext& other)
    : COVObject(other)
    , m_startTime(other.m_startTime)
    , m_keepTime(other.m_keepTime)
    , m_settings(other.m_settings)
{
}

COVAudioTrackContext& COVAudioTrackContext::operator=(const COVAudioTrackContext& other)
{
    m_startTime = other.m_startTime;
    m_keepTime = other.m_keepTime;
    m_settings = other.m_settings;
    return *this;
}

COVObject& COVAudioTrackContext::operator=(const COVObject& other)
{
    // An object of another type leaves this one unchanged.
    if (auto* ctx = dynamic_cast<const COVAudioTrackContext*>(&other))
        *this = *ctx;
    return *this;
}

COVAudioTrackContext::~COVAudioTrackContext() = default;
