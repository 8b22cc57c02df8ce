#pragma once
// One entry of the template category index: the template's category, its index
// in the template list and its index among the templates of its category.
#include "PallenorExport.h"

#include "OVCoreLib/COVObject.h"

class PALLENOR_EXPORT COVTemplateNode : public COVObject {
public:
    COVTemplateNode(unsigned char category, unsigned char index, unsigned char indexInCategory)
        : m_category(category), m_index(index), m_indexInCategory(indexInCategory)
    {
    }
    unsigned char getCategory() const { return m_category; }
    unsigned char getIndex() const { return m_index; }
    unsigned char getIndexInCategory() const { return m_indexInCategory; }

private:
    unsigned char m_category;
    unsigned char m_index;
    unsigned char m_indexInCategory;
};
