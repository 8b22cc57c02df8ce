#pragma once
// A picture on the picture track, its edit history and the transition that
// follows it. No transition: the ID is null or "empty effect", and then the
// transition's duration is 0.
#include "CLVSlide.h"

#include "CRetouvoContext.h"

class CLVPictrueSlide : public CLVSlide {
public:
    CLVPictrueSlide();
    ~CLVPictrueSlide() override;

    CLVSlide* clone() const override;
    LVTime getSlideKeepTime() const override;
    bool saveToSlideShow(xmlNode* element) const override;
    bool loadFromSlideShow(xmlNode* element) override;

    CRetouvoContext* getImageContext() { return &m_context; }
    const CRetouvoContext* getImageContext() const { return &m_context; }
    // Null stands for "empty effect".
    void setTransitionID(const char* id);
    const char* getTransitionID() const { return m_hasTransition ? m_transitionID.c_str() : nullptr; }
    bool hasTransition() const;
    bool setTsBeginTime(LVTime t);
    bool setTsKeepTime(LVTime t);
    LVTime getTsBeginTime() const { return m_tsBegin; }
    LVTime getTsKeepTime() const { return m_tsKeep; }

protected:
    void copyPictureTo(CLVPictrueSlide& to) const;

private:
    CRetouvoContext m_context;
    std::string m_transitionID;
    bool m_hasTransition = false;
    LVTime m_tsBegin;
    LVTime m_tsKeep;
};
