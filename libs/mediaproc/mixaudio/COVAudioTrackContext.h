#pragma once
// Where one track item sits in a CBlendavo mix, and the edit settings it is
// played with (borrowed: the caller keeps them alive while the item exists).
#include "BlendavoExport.h"
#include "COVAudioEditContext.h"

#include <cstdint>

class BLENDAVO_EXPORT COVAudioTrackContext : public COVObject {
public:
    COVAudioTrackContext() = default;
    COVAudioTrackContext(const COVAudioTrackContext& other);
    COVAudioTrackContext& operator=(const COVAudioTrackContext& other);
    COVObject& operator=(const COVObject& other) override;
    ~COVAudioTrackContext() override;

    void setStartTime(int64_t t) { m_startTime = t; }
    void setKeepTime(int64_t t) { m_keepTime = t; }
    void setAudioEditContext(COVAudioEditContext* settings) { m_settings = settings; }
    int64_t getStartTime() const { return m_startTime; }
    int64_t getKeepTime() const { return m_keepTime; }
    COVAudioEditContext* getAudioEditContext() const { return m_settings; }

private:
    int64_t m_startTime = 0;
    int64_t m_keepTime = 0;
    COVAudioEditContext* m_settings = nullptr;
};
