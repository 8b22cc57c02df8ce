#pragma once
// One category of output formats (general video, web, devices, ...). Plain
// record filled by the catalogue reader; read-only afterwards.
#include "ProfilorExport.h"

#include "OVCoreLib/COVObject.h"

class COVLocalizedStrings;

class PROFILOR_EXPORT COVCategoryContext : public COVObject {
public:
    // name null gives an empty name; name and icon id are cut to 127 bytes.
    COVCategoryContext(unsigned id, const char* name, unsigned langId, const char* iconId);
    ~COVCategoryContext() override;

    unsigned getCategoryID() const { return m_id; }
    const char* getIconID() const { return m_iconId; }
    unsigned getLangID() const { return m_langId; }
    // The name through the catalogue's name table (the stored name without one).
    const char* getCategoryName() const;
    const char* getStoredName() const { return m_name; }

    // Translator support: the name as a table entry (key = value = name).
    bool saveLocalizedStrings(const char* path) const;
    void saveLocalizedStrings(COVLocalizedStrings* table) const;

private:
    unsigned m_id;
    char m_iconId[OV_NAME_SIZE] = {0};
    unsigned m_langId;
    char m_name[OV_NAME_SIZE] = {0};
};
