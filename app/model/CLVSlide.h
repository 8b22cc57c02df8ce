#pragma once
// A slide on a track: the resource it shows or plays (by ID), its start and
// its own duration in milliseconds. Tracks own their slides.
#include "LVResourceTypes.h"
#include "LVTime.h"

#include "OVCoreLib/COVObject.h"

#include <libxml/tree.h>

#include <string>

class CLVSlide : public COVObject {
public:
    CLVSlide(LVResourceType type, const char* id);
    ~CLVSlide() override;

    virtual LVTime getSlideKeepTime() const;
    // A slide of its own with the same content (edit settings included), for
    // a reader that must not see later edits of this one.
    virtual CLVSlide* clone() const;
    // Fill or read a "Slide" element of the project document.
    virtual bool saveToSlideShow(xmlNode* element) const;
    virtual bool loadFromSlideShow(xmlNode* element);

    void setType(LVResourceType type) { m_type = type; }
    LVResourceType getType() const { return m_type; }
    // A null text is ignored (false).
    bool setID(const char* id);
    const char* getID() const { return m_hasID ? m_id.c_str() : nullptr; }
    bool setBeginTime(LVTime t) { m_begin = t; return true; }
    LVTime getBeginTime() const { return m_begin; }
    // A duration of 0 is refused.
    bool setKeepTime(LVTime t);
    LVTime getKeepTime() const { return m_keep; }

protected:
    LVResourceType m_type;
    std::string m_id;
    bool m_hasID = false;
    LVTime m_begin;
    LVTime m_keep;
};

// Milliseconds read from a document: negative counts as 0, and values are
// bounded so that ticks of them cannot overflow.
int64_t LVClampDocumentMs(int64_t ms);
