#pragma once
// The output format catalogue: categories, profiles and their file formats,
// read once from "formatContext.xml" in the Profilor resources.
//
// One manager per process (getProfileMgr); it owns every profile, category,
// format and muxer context, and all pointers it hands out stay valid until
// destroyProfileMgr. Built on the thread of the first getProfileMgr (the main
// thread, through OVInitFormatContext) and only read afterwards. A missing,
// unreadable or malformed file leaves an empty catalogue and a log line:
// every count is 0 and every lookup null.
//
// Queries taking an OVSubProductID ignore it (see COVSubProductContext for
// the filtered view).
#include "ProfilorExport.h"

#include "OVCoreLib/COVObject.h"

class COVCategoryContext;
class COVLocalizedStrings;
class COVProfileContext;
class CProfilor;

class PROFILOR_EXPORT COVProfileMgr : public COVObject {
public:
    // Reads the catalogue file of the Profilor resources.
    COVProfileMgr();
    // Reads the given file (tools and tests).
    explicit COVProfileMgr(const char* path);
    ~COVProfileMgr() override;
    COVProfileMgr(const COVProfileMgr&) = delete;
    COVProfileMgr& operator=(const COVProfileMgr&) = delete;

    // The process's catalogue, read on first use, with the name table
    // "localizedformat" beside it. Serialised: safe to call from any thread.
    static COVProfileMgr* getProfileMgr();
    // Deletes the catalogue and the name table; later getProfileMgr reads again.
    static void destroyProfileMgr();
    // The name table, null while there is no catalogue.
    static COVLocalizedStrings* getNameTable();
    // key through the name table; key itself without a table.
    static const char* localized(const char* key);

    const char* GetVersion() const { return m_version; }

    int GetProfileCount(OVSubProductID = OV_SUBPRODUCT_ALL) const { return m_profileCount; }
    COVProfileContext* GetProfileContext(int index, OVSubProductID = OV_SUBPRODUCT_ALL) const;
    // First profile, in file order, with that id.
    COVProfileContext* GetProfileContext(unsigned id) const;
    // Always null: audio formats live in ordinary profiles.
    COVProfileContext* GetAudioProfileContext(OVSubProductID = OV_SUBPRODUCT_ALL) const { return nullptr; }
    // Format formatId of the first profile with id profileId.
    CProfilor* GetFormatContext(unsigned profileId, unsigned formatId) const;
    CProfilor* GetDefaultFmtContext(OVSubProductID = OV_SUBPRODUCT_ALL) const;
    // (500, 504): MP3 for sound recordings.
    CProfilor* GetDefaultAudioFmtContext(OVSubProductID = OV_SUBPRODUCT_ALL) const;
    // (1000, 1001): H.264 HD.
    CProfilor* GetDefaultHDFmtContext(OVSubProductID = OV_SUBPRODUCT_ALL) const;

    int GetCategoryCount(OVSubProductID = OV_SUBPRODUCT_ALL) const { return m_categoryCount; }
    COVCategoryContext* GetCategoryContext(int index) const;
    // 0 out of range.
    unsigned GetCategoryID(int index, OVSubProductID = OV_SUBPRODUCT_ALL) const;
    const char* GetCategoryName(int index, OVSubProductID = OV_SUBPRODUCT_ALL) const;
    const char* GetCategoryName(unsigned id) const;
    const char* GetCategoryIconID(int index, OVSubProductID = OV_SUBPRODUCT_ALL) const;
    const char* GetCategoryIconID(unsigned id) const;

    // Translator support: every catalogue text as an entry (key = value).
    bool saveLocalizedStrings(const char* path) const;
    void saveLocalizedStrings(COVLocalizedStrings* table) const;
    // Replaces the name table by the one in path.
    static void loadLocalizedStrings(const char* path);

private:
    void read(const char* path);
    void clear();
    const COVCategoryContext* categoryById(unsigned id) const;

    COVProfileContext* m_profiles[OV_MAX_PROFILES] = {nullptr};
    int m_profileCount = 0;
    COVCategoryContext* m_categories[OV_MAX_CATEGORIES] = {nullptr};
    int m_categoryCount = 0;
    char m_version[16] = {0};
};
