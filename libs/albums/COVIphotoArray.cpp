/*
 * Stores bare pointers in a vector and deletes once per entry in removeAllObjectAndMemory, so an
 * owned object must be added only once.
 */
#include "COVIphotoArray.h"

COVIphotoArray::COVIphotoArray()
{
    m_objects.reserve(8);
}

COVIphotoArray::~COVIphotoArray() = default;

bool COVIphotoArray::addObject(COVObject* object)
{
    if (!object)
        return false;
    m_objects.push_back(object);
    return true;
}

int COVIphotoArray::getCount() const
{
    return static_cast<int>(m_objects.size());
}

COVObject* COVIphotoArray::getObjectByIndex(int index) const
{
    // Testing the sign first keeps a negative index from turning into a huge size_t below.
    if (index < 0 || index >= getCount())
        return nullptr;
    return m_objects[static_cast<size_t>(index)];
}

void COVIphotoArray::removeAllObjectAndMemory()
{
    for (COVObject* object : m_objects)
        delete object;
    m_objects.clear();
}
