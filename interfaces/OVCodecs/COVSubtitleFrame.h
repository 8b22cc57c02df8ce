#pragma once
#include "COVSemaObject.h"

// Subtitle frames: no source of the system produces them.
class OVCODECS_EXPORT COVSubtitleFrame : public COVSemaObject {
public:
    ~COVSubtitleFrame() override;
    void SetTimestamp(OVTicks t) { m_timestamp = t; }
    OVTicks GetTimestamp() const { return m_timestamp; }

private:
    OVTicks m_timestamp = 0;
};
