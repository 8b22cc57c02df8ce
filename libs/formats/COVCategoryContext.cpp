/*
 * Holds the id, language id, icon id and name of one category, copied into fixed-size fields at
 * construction. The name is kept as stored and looked up through COVProfileMgr on every request,
 * while the saving methods use the stored text as both key and value.
 */
#include "COVCategoryContext.h"

#include "COVProfileMgr.h"
#include "CatalogueReader.h"

#include "OVCoreLib/COVLocalizedStrings.h"

COVCategoryContext::COVCategoryContext(unsigned id, const char* name, unsigned langId, const char* iconId)
    : m_id(id)
    , m_langId(langId)
{
    if (name && !OVUtf8CopyToField(m_name, sizeof m_name, name))
        LogMessage(OV_LOG_WARNING, "Format catalogue: name of category %u cut to %d bytes.", id, OV_NAME_SIZE - 1);
    if (iconId && !OVUtf8CopyToField(m_iconId, sizeof m_iconId, iconId))
        LogMessage(OV_LOG_WARNING, "Format catalogue: icon id of category %u cut to %d bytes.", id, OV_NAME_SIZE - 1);
}

COVCategoryContext::~COVCategoryContext() = default;

const char* COVCategoryContext::getCategoryName() const { return COVProfileMgr::localized(m_name); }

bool COVCategoryContext::saveLocalizedStrings(const char* path) const
{
    COVLocalizedStrings table(nullptr);
    saveLocalizedStrings(&table);
    return table.saveLocalizeStrings(path);
}

void COVCategoryContext::saveLocalizedStrings(COVLocalizedStrings* table) const
{
    // A null table or an empty name adds nothing, so no entry gets an empty key.
    if (table && *m_name)
        table->setLocalizedString(m_name, nullptr, m_name);
}
