#pragma once
// One photo of the library: its id and the path of its file, both owned copies.
#include "AlbumetaExport.h"
#include "OVCoreLib/COVObject.h"

#include <string>

class ALBUMETA_EXPORT COVIphotoItem : public COVObject {
public:
    COVIphotoItem(const char* id, const char* path);
    COVIphotoItem(const COVIphotoItem& other) = default;
    ~COVIphotoItem() override;
    COVObject& operator=(const COVObject& other) override;
    bool operator==(const COVObject& other) const override;

    const char* getID() const { return m_id.c_str(); }
    const char* getPath() const { return m_path.c_str(); }

private:
    std::string m_id;
    std::string m_path;
};
