#pragma once
// One album: an optional name and its photos in album order. The photos belong
// to the photo table, not to the album.
#include "AlbumetaExport.h"
#include "COVIphotoArray.h"

#include <optional>
#include <string>

class COVIphotoItem;

class ALBUMETA_EXPORT COVIphotoMenu : public COVObject {
public:
    COVIphotoMenu();
    COVIphotoMenu(const COVIphotoMenu&) = delete;
    COVIphotoMenu& operator=(const COVIphotoMenu&) = delete;
    ~COVIphotoMenu() override;

    // Null removes the name.
    void setName(const char* name);
    // Null when the album has no name.
    const char* getName() const;
    // Null is ignored.
    void addItem(COVIphotoItem* item);
    int getItemCount() const { return m_items.getCount(); }
    // Null out of range.
    COVIphotoItem* getItemByIndex(int index) const;

private:
    std::optional<std::string> m_name;
    COVIphotoArray m_items;
};
