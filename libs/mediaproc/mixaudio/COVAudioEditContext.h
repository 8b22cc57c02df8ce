#pragma once
// How one music clip is trimmed and faded, in 100-ns ticks. A value type:
// every hand-over (mixer, edit source, clip editor) keeps its own copy.
// A cut end of -1 means "to the end of the source".
#include "BlendavoExport.h"
#include "OVCoreLib/COVObject.h"

#include <cstdint>

typedef struct _xmlNode xmlNode;

class BLENDAVO_EXPORT COVAudioEditContext : public COVObject {
public:
    COVAudioEditContext() = default;
    COVAudioEditContext(const COVAudioEditContext& other);
    COVAudioEditContext& operator=(const COVAudioEditContext& other);
    COVObject& operator=(const COVObject& other) override;
    ~COVAudioEditContext() override;

    bool setFadeInLength(int64_t ticks);
    bool setFadeOutLength(int64_t ticks);
    int64_t getFadeInLength() const { return m_fadeInLength; }
    int64_t getFadeOutLength() const { return m_fadeOutLength; }
    void setIsFadeInFadeOut(bool fade) { m_isFade = fade; }
    bool getIsFadeInFadeOut() const { return m_isFade; }

    // A negative start is stored as 0. Both cut setters then clear the fade
    // flag when the two fades no longer fit into the cut span.
    bool setCutStart(int64_t ticks);
    bool setCutEnd(int64_t ticks);
    int64_t getCutStart() const { return m_cutStart; }
    int64_t getCutEnd() const { return m_cutEnd; }
    void setIsCut(bool cut) { m_isCut = cut; }
    bool getIsCut() const { return m_isCut; }

    // Writes / reads the six attributes of the element audio_editContext.
    // Numbers are always in the C locale. Reading stores values as found
    // (no clamping, no fade rule); a missing attribute keeps its field.
    // False only for a null element.
    bool saveToXMLNode(xmlNode* node) const;
    bool loadFromXMLNode(xmlNode* node);

private:
    void applyFadeRule();

    bool m_isFade = false;
    int64_t m_fadeInLength = 30000000;
    int64_t m_fadeOutLength = 30000000;
    bool m_isCut = true;
    int64_t m_cutStart = 0;
    int64_t m_cutEnd = -1;
};
