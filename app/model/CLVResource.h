#pragma once
// One piece of media the user can put into a slideshow, named by its ID.
// Owns its context and its media object; the object is made on first use,
// under the library's lock, since rendering threads ask for it too. A
// picture's object decodes nothing when made: it asks the context for the
// picture when it draws, so it holds none outside the context's budget.
#include "CLVRcContext.h"
#include "LVResourceTypes.h"

#include "OVCoreLib/COVObject.h"

#include <libxml/tree.h>

#include <cstdint>
#include <string>

class IOVDecoderInterface;

class CLVResource : public COVObject {
public:
    CLVResource(LVState state, LVResourceType type);
    CLVResource(const CLVResource&) = delete;
    CLVResource& operator=(const CLVResource&) = delete;
    ~CLVResource() override;

    bool setID(const char* id);
    const char* getID() const { return m_hasID ? m_id.c_str() : nullptr; }
    bool setCategoryID(const char* id);
    const char* getCategoryID() const { return m_hasCategory ? m_categoryID.c_str() : nullptr; }
    // Counts every setCategoryID of any resource: what was worked out from
    // the resources' categories holds while it stays.
    static uint64_t categoryChanges();
    bool setType(LVResourceType type) { m_type = type; return true; }
    LVResourceType getType() const { return m_type; }
    bool setState(LVState state);
    LVState getState() const { return m_state; }
    // Null keeps the old context (false); otherwise the old one is deleted.
    bool setContext(CLVRcContext* context);
    CLVRcContext* getContext() const { return m_context; }
    // Replaces (and deletes) the object; null leaves none.
    bool setResourceObject(IOVDecoderInterface* object);
    // Makes the object on first use; null when none can be made.
    IOVDecoderInterface* getResourceObject();
    bool createObj();

    // The fields the library file stores of a resource, copied without its
    // picture or object: the library's writer makes the entry from them off
    // the main thread, with the one writer below.
    struct Stored {
        std::string id;
        std::string categoryID;
        LVResourceType type = LV_RESOURCE_PICTURE;
        bool hasContext = false;
        std::string name;
        std::string path;
    };
    Stored stored() const;
    static bool saveToXmlNode(const Stored& stored, xmlNode* node);
    bool saveToXmlNode(xmlNode* node) const { return saveToXmlNode(stored(), node); }
    bool loadFromXmlNode(xmlNode* node);
    CLVResource* Clone() const;

private:
    std::string m_id;
    bool m_hasID = false;
    std::string m_categoryID;
    bool m_hasCategory = false;
    LVResourceType m_type;
    LVState m_state;
    IOVDecoderInterface* m_object = nullptr;
    CLVRcContext* m_context = nullptr;
};
