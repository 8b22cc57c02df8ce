#pragma once
// The library's photo table: every photo of the index file in file order.
// Owns its photos; they are deleted with the table.
#include "AlbumetaExport.h"
#include "COVIphotoArray.h"

#include <libxml/tree.h>

#include <string>
#include <unordered_map>

class COVIphotoItem;

class ALBUMETA_EXPORT COVIphotoItemMgr : public COVObject {
public:
    COVIphotoItemMgr();
    COVIphotoItemMgr(const COVIphotoItemMgr&) = delete;
    COVIphotoItemMgr& operator=(const COVIphotoItemMgr&) = delete;
    ~COVIphotoItemMgr() override;

    // Reads the photo-table dictionary: each key is a photo id, the dict after
    // it holds "ImagePath". Photos without a path are skipped. Stops adding
    // once the table holds kMaxPhotos. damaged: the document was cut short or
    // repaired, so a photo at its open end is left out.
    void loadItemForXmlNode(xmlNodePtr dictNode, bool damaged = false);

    // Takes the photo over; false (and the photo is not taken) for null.
    bool addItem(COVIphotoItem* item);
    // The first photo whose id equals id exactly; null for none or a null id.
    COVIphotoItem* getItemByID(const char* id) const;
    int getCount() const { return m_items.getCount(); }
    void clear();

    static constexpr int kMaxPhotos = 1000000;

private:
    COVIphotoArray m_items;
    // id -> first photo with it; keeps album filling linear for big libraries.
    std::unordered_map<std::string, COVIphotoItem*> m_byId;
};
