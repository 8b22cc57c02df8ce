#pragma once
// A table of localised texts. The file is UTF-8, one entry a line:
// key, a TAB, the text; "\t", "\n" and "\\" are escapes; lines starting
// with '#' are comments. A missing key answers the key itself.
#include "COVObject.h"

#include <map>
#include <string>

class OVCORE_EXPORT COVLocalizedStrings : public COVObject {
public:
    // tableName: null for an empty table; a path (containing '/') for that
    // file; otherwise "<name>.strings" in the resources of bundle.
    explicit COVLocalizedStrings(const char* tableName, const char* bundle = "Zidorazi");
    ~COVLocalizedStrings() override;

    // The text for key, or key itself. The pointer lives as long as the table.
    const char* getLocalizedString(const char* key, const char* comment = nullptr, const char* table = nullptr) const;
    void setLocalizedString(const char* key, const char* comment, const char* value);
    // Written atomically; false on failure (the old file stays whole).
    bool saveLocalizeStrings(const char* path) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsLoaded() const { return m_loaded; }

private:
    bool load(const std::string& path);
    std::map<std::string, std::string> m_entries;
    bool m_loaded = false;
};

// The application's own table ("Localizable" of the Zidorazi bundle), loaded once.
OVCORE_EXPORT const char* OVLocalizedString(const char* key);
