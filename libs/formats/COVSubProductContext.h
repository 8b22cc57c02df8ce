#pragma once
// The catalogue as one product edition sees it: allowed profile ids, and per
// profile the allowed format ids, in order. -1 stands for "all". A new
// context allows everything and answers exactly as the whole catalogue.
// Answers go through the catalogue singleton (COVProfileMgr::getProfileMgr).
#include "ProfilorExport.h"

#include "OVCoreLib/COVObject.h"

class COVProfileContext;
class CProfilor;

class PROFILOR_EXPORT COVSubProductContext : public COVObject {
public:
    explicit COVSubProductContext(OVSubProductID id);
    ~COVSubProductContext() override;

    virtual bool profileValidate(unsigned profileId);
    virtual bool formatValidate(unsigned profileId, unsigned formatId);

    OVSubProductID getSubProductID() const { return m_id; }
    // Slot of the profile in the allowed list; -1 when not allowed.
    int getProfileIndex(unsigned profileId) const;
    // Position of the format in the slot's list; -1 when not allowed.
    int getFormatIndex(int slot, unsigned formatId) const;

    int getCategoryCount();
    unsigned getCategoryID(int i);
    const char* getCategoryName(int i);
    const char* getCategoryIconID(int i);

    int getProfileCount() const;
    COVProfileContext* getProfileContext(int i) const;
    int getFormatCount(COVProfileContext* profile) const;
    CProfilor* getFormatContext(COVProfileContext* profile, int i) const;

    CProfilor* GetDefaultFmtContext() const;
    CProfilor* GetDefaultAudioFmtContext();
    CProfilor* GetDefaultHDFmtContext();

private:
    void computeCategories();
    // Category id at i of the computed list, or of the catalogue for "all".
    bool categoryAt(int i, unsigned& id);

    OVSubProductID m_id;
    int m_profileIds[OV_MAX_PROFILES] = {0};
    int m_profileCount = 0;
    int m_formatIds[OV_MAX_PROFILES][OV_MAX_FORMATS] = {{0}};
    int m_formatCounts[OV_MAX_PROFILES] = {0};
    int m_categoryIds[OV_MAX_CATEGORIES] = {0};
    int m_categoryCount = 0;
    bool m_categoriesDone = false;
};
