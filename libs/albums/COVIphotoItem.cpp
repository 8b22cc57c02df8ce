/*
 * Copies and compares photos through the COVObject base, with a runtime type test deciding whether
 * the other object is a photo at all.
 */
#include "COVIphotoItem.h"

COVIphotoItem::COVIphotoItem(const char* id, const char* path)
    : m_id(id ? id : "")
    , m_path(path ? path : "")
{
}

COVIphotoItem::~COVIphotoItem() = default;

COVObject& COVIphotoItem::operator=(const COVObject& other)
{
    // An object of another type leaves this photo unchanged.
    if (const auto* item = dynamic_cast<const COVIphotoItem*>(&other); item && item != this) {
        m_id = item->m_id;
        m_path = item->m_path;
    }
    return *this;
}

bool COVIphotoItem::operator==(const COVObject& other) const
{
    const auto* item = dynamic_cast<const COVIphotoItem*>(&other);
    return item && item->m_id == m_id && item->m_path == m_path;
}
