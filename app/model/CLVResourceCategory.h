/*
 * Declares a category as a pair of optional texts, a state and a group number, where a flag beside
 * each text decides whether its getter returns the text or null.
 */
#pragma once
// A folder of the resource explorer.
#include "LVResourceTypes.h"

#include "OVCoreLib/COVObject.h"

#include <libxml/tree.h>

#include <string>

class CLVResourceCategory : public COVObject {
public:
    explicit CLVResourceCategory(LVState state);
    ~CLVResourceCategory() override;

    bool setID(const char* id);
    // The pointer leads into m_id, so it holds only until the next setID or the end of the
    // category.
    const char* getID() const { return m_hasID ? m_id.c_str() : nullptr; }
    bool setName(const char* name);
    const char* getName() const { return m_hasName ? m_name.c_str() : nullptr; }
    bool setState(LVState state) { m_state = state; return true; }
    LVState getState() const { return m_state; }
    // 0 photo albums, 1 music playlists, 2 transitions, 3 own categories.
    bool setGroupIndex(int group) { m_group = group; return true; }
    int getGroupIndex() const { return m_group; }

    bool saveToXmlNode(xmlNode* node) const;
    bool loadFromXmlNode(xmlNode* node);
    CLVResourceCategory* Clone() const;

private:
    std::string m_id;
    bool m_hasID = false;
    LVState m_state;
    std::string m_name;
    bool m_hasName = false;
    int m_group = 0;
};
