#pragma once
// Growable array of COVObject pointers. It does not own its elements: only
// removeAllObjectAndMemory deletes them. Destroying the array frees the
// pointer storage alone.
#include "AlbumetaExport.h"
#include "OVCoreLib/COVObject.h"

#include <cstddef>
#include <vector>

class ALBUMETA_EXPORT COVIphotoArray : public COVObject {
public:
    COVIphotoArray();
    COVIphotoArray(const COVIphotoArray&) = delete;
    COVIphotoArray& operator=(const COVIphotoArray&) = delete;
    ~COVIphotoArray() override;

    // False, and nothing added, for null.
    bool addObject(COVObject* object);
    int getCount() const;
    // Null out of range.
    COVObject* getObjectByIndex(int index) const;
    // Deletes every element and empties the array.
    void removeAllObjectAndMemory();

private:
    std::vector<COVObject*> m_objects;
};
