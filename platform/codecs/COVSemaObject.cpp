/*
 * Runs the release callback if one is set, and defines the destructors of three classes out of
 * line.
 */
#include "OVCodecs/COVSemaObject.h"
#include "OVCodecs/COVSubtitleFrame.h"
#include "OVCodecs/IOVDecoderInterface.h"

COVSemaObject::~COVSemaObject() = default;

void COVSemaObject::SignalSemaSucceed()
{
    if (m_release)
        m_release();
}

COVSubtitleFrame::~COVSubtitleFrame() = default;
IOVDecoderInterface::~IOVDecoderInterface() = default;
