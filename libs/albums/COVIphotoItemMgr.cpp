/*
 * Fills the photo table from the index tree and finds photos by id. Each accepted photo goes into
 * an owning array and, under its id, into a map that only borrows it. The two are therefore filled
 * and cleared together.
 */
#include "COVIphotoItemMgr.h"

#include "COVIphotoItem.h"
#include "PlistNodes.h"

COVIphotoItemMgr::COVIphotoItemMgr() = default;

COVIphotoItemMgr::~COVIphotoItemMgr()
{
    clear();
}

void COVIphotoItemMgr::clear()
{
    // The map goes first, since its pointers refer to the photos deleted next.
    m_byId.clear();
    m_items.removeAllObjectAndMemory();
}

bool COVIphotoItemMgr::addItem(COVIphotoItem* item)
{
    if (!m_items.addObject(item))
        return false;
    // A later duplicate still stays in m_items, so it is counted and deleted with the rest.
    m_byId.try_emplace(item->getID(), item); // the first photo of an id wins
    return true;
}

COVIphotoItem* COVIphotoItemMgr::getItemByID(const char* id) const
{
    if (!id)
        return nullptr;
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

void COVIphotoItemMgr::loadItemForXmlNode(xmlNodePtr dictNode, bool damaged)
{
    if (!dictNode)
        return;
    int skipped = 0;
    for (xmlNodePtr key = dictNode->children; key; key = key->next) {
        if (!albumeta::isElement(key, "key"))
            continue;
        if (m_items.getCount() >= kMaxPhotos) {
            COVObject::LogMessage(OV_LOG_WARNING, "(Albumeta) photo table cut at %d photos", kMaxPhotos);
            break;
        }
        const std::optional<std::string> id = albumeta::elementText(key);
        // A key with no dict after it gives null here, which valueForKey turns into no path.
        xmlNodePtr properties = albumeta::nextElement(key, "dict");
        const std::optional<std::string> path = albumeta::valueForKey(properties, "ImagePath", "string");
        if (!id || !path || (damaged && albumeta::onOpenTail(properties))) {
            ++skipped;
            continue;
        }
        addItem(new COVIphotoItem(id->c_str(), path->c_str()));
    }
    if (skipped > 0)
        COVObject::LogMessage(OV_LOG_INFO, "(Albumeta) %d photos without a usable path skipped", skipped);
}
