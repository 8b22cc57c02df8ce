/*
 * Keeps a missing name distinct from an empty one and leaves null and range checks for photos to
 * the array.
 */
#include "COVIphotoMenu.h"

#include "COVIphotoItem.h"

COVIphotoMenu::COVIphotoMenu() = default;

COVIphotoMenu::~COVIphotoMenu() = default;

void COVIphotoMenu::setName(const char* name)
{
    if (name)
        m_name = name;
    else
        m_name.reset();
}

const char* COVIphotoMenu::getName() const
{
    return m_name ? m_name->c_str() : nullptr;
}

void COVIphotoMenu::addItem(COVIphotoItem* item)
{
    m_items.addObject(item);
}

COVIphotoItem* COVIphotoMenu::getItemByIndex(int index) const
{
    // The static cast holds because addItem takes only COVIphotoItem pointers.
    return static_cast<COVIphotoItem*>(m_items.getObjectByIndex(index));
}
