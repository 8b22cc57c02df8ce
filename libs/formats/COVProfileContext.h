#pragma once
// One profile (a device or use) with its output formats, which it owns.
// Built by the catalogue reader from one Profile element; read-only afterwards.
#include "ProfilorExport.h"

#include "OVCoreLib/COVObject.h"

#include <libxml/xmlreader.h>

class COVLocalizedStrings;
class CProfilor;

class PROFILOR_EXPORT COVProfileContext : public COVObject {
public:
    // Reads the attributes and content of the Profile element the reader
    // stands on, up to its end tag (or at once for <Profile/>).
    COVProfileContext(unsigned categoryId, xmlTextReaderPtr reader);
    ~COVProfileContext() override;
    COVProfileContext(const COVProfileContext&) = delete;
    COVProfileContext& operator=(const COVProfileContext&) = delete;

    unsigned GetProfileID() const { return m_id; }
    unsigned GetCategoryID() const { return m_categoryId; }
    unsigned GetLangID() const { return m_langId; }
    const char* GetIconID() const { return m_iconId; }
    const char* getProfileName() const;
    const char* getProfileDesci() const;
    const char* getStoredName() const { return m_name; }

    int GetFormatCount(OVSubProductID = OV_SUBPRODUCT_ALL) const { return m_formatCount; }
    // Null outside 0..count-1.
    CProfilor* GetFormatContext(int index, OVSubProductID = OV_SUBPRODUCT_ALL) const;
    // First format with that id, in file order; null when none.
    CProfilor* GetFormatContext(unsigned formatId) const;

    bool saveLocalizedStrings(const char* path) const;
    void saveLocalizedStrings(COVLocalizedStrings* table) const;

private:
    unsigned m_id = 0;
    unsigned m_langId = 0;
    char m_iconId[OV_NAME_SIZE] = {0};
    unsigned m_categoryId;
    char m_name[OV_NAME_SIZE] = {0};
    char m_description[OV_DESC_SIZE] = {0};
    CProfilor* m_formats[OV_MAX_FORMATS] = {nullptr};
    int m_formatCount = 0;
};
