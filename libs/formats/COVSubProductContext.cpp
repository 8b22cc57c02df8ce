/*
 * Answers catalogue questions through an edition's lists of allowed ids. A -1 in the first slot
 * hands the question on to the whole catalogue; otherwise positions count within the lists, and
 * the id found there is looked up in the catalogue. Formats hang on profiles by slot:
 * getProfileIndex gives the row of the format lists to use. Categories are not listed but derived
 * from the allowed profiles at the first category query.
 */
#include "COVSubProductContext.h"

#include "COVCategoryContext.h"
#include "COVProfileContext.h"
#include "COVProfileMgr.h"
#include "CProfilor.h"

namespace {

COVProfileMgr* catalogue() { return COVProfileMgr::getProfileMgr(); }

} // namespace

COVSubProductContext::COVSubProductContext(OVSubProductID id)
    : m_id(id)
{
    // One profile entry and one format entry, both -1, are enough for "all": any profile id lands
    // in slot 0 and any format id at position 0 of its list.
    m_profileIds[0] = -1;
    m_profileCount = 1;
    m_formatIds[0][0] = -1;
    m_formatCounts[0] = 1;
}

COVSubProductContext::~COVSubProductContext() = default;

int COVSubProductContext::getProfileIndex(unsigned profileId) const
{
    // -1 is tested before the cast, which would otherwise turn it into the largest unsigned value
    // and match no ordinary id.
    for (int i = 0; i < m_profileCount; ++i)
        if (m_profileIds[i] == -1 || static_cast<unsigned>(m_profileIds[i]) == profileId)
            return i;
    return -1;
}

int COVSubProductContext::getFormatIndex(int slot, unsigned formatId) const
{
    if (slot < 0 || slot >= m_profileCount)
        return -1;
    for (int i = 0; i < m_formatCounts[slot]; ++i)
        if (m_formatIds[slot][i] == -1 || static_cast<unsigned>(m_formatIds[slot][i]) == formatId)
            return i;
    return -1;
}

bool COVSubProductContext::profileValidate(unsigned profileId)
{
    return getProfileIndex(profileId) >= 0;
}

bool COVSubProductContext::formatValidate(unsigned profileId, unsigned formatId)
{
    // A disallowed profile gives slot -1, which getFormatIndex turns down itself. Only the lists
    // are consulted: a new context accepts (500, 504) whether or not the catalogue has it.
    return getFormatIndex(getProfileIndex(profileId), formatId) >= 0;
}

// Worked out once and kept: profiles of categories 3, 5 and 3 give the list 3, 5, in the order of
// first appearance. Allowed ids the catalogue does not know add nothing.
void COVSubProductContext::computeCategories()
{
    if (m_categoriesDone)
        return;
    m_categoriesDone = true;
    m_categoryCount = 0;
    COVProfileMgr* mgr = catalogue();
    for (int i = 0; i < m_profileCount && m_categoryCount < OV_MAX_CATEGORIES; ++i) {
        if (m_profileIds[i] == -1) {
            m_categoryIds[m_categoryCount++] = -1;
            return;
        }
        const COVProfileContext* profile = mgr ? mgr->GetProfileContext(static_cast<unsigned>(m_profileIds[i])) : nullptr;
        if (!profile)
            continue;
        const int category = static_cast<int>(profile->GetCategoryID());
        bool known = false;
        for (int j = 0; j < m_categoryCount; ++j)
            known = known || m_categoryIds[j] == category;
        if (!known)
            m_categoryIds[m_categoryCount++] = category;
    }
}

int COVSubProductContext::getCategoryCount()
{
    computeCategories();
    if (m_categoryCount > 0 && m_categoryIds[0] == -1)
        return catalogue() ? catalogue()->GetCategoryCount() : 0;
    return m_categoryCount;
}

// Success is reported apart from the id, since a category without an id attribute has id 0.
bool COVSubProductContext::categoryAt(int i, unsigned& id)
{
    computeCategories();
    if (m_categoryCount > 0 && m_categoryIds[0] == -1) {
        COVCategoryContext* c = catalogue() ? catalogue()->GetCategoryContext(i) : nullptr;
        if (!c)
            return false;
        id = c->getCategoryID();
        return true;
    }
    if (i < 0 || i >= m_categoryCount)
        return false;
    id = static_cast<unsigned>(m_categoryIds[i]);
    return true;
}

unsigned COVSubProductContext::getCategoryID(int i)
{
    unsigned id = 0;
    return categoryAt(i, id) ? id : 0;
}

const char* COVSubProductContext::getCategoryName(int i)
{
    unsigned id = 0;
    return categoryAt(i, id) && catalogue() ? catalogue()->GetCategoryName(id) : nullptr;
}

const char* COVSubProductContext::getCategoryIconID(int i)
{
    unsigned id = 0;
    return categoryAt(i, id) && catalogue() ? catalogue()->GetCategoryIconID(id) : nullptr;
}

int COVSubProductContext::getProfileCount() const
{
    if (m_profileCount > 0 && m_profileIds[0] == -1)
        return catalogue() ? catalogue()->GetProfileCount() : 0;
    // Counts allowed ids, including any the catalogue lacks, so getProfileContext can give null
    // for a position below the count.
    return m_profileCount;
}

COVProfileContext* COVSubProductContext::getProfileContext(int i) const
{
    COVProfileMgr* mgr = catalogue();
    if (!mgr)
        return nullptr;
    if (m_profileCount > 0 && m_profileIds[0] == -1)
        return mgr->GetProfileContext(i);
    if (i < 0 || i >= m_profileCount)
        return nullptr;
    // The cast selects the lookup by id; as an int the value would be taken for a position.
    return mgr->GetProfileContext(static_cast<unsigned>(m_profileIds[i]));
}

int COVSubProductContext::getFormatCount(COVProfileContext* profile) const
{
    if (!profile)
        return 0;
    const int slot = getProfileIndex(profile->GetProfileID());
    if (slot < 0)
        return 0;
    if (m_formatCounts[slot] > 0 && m_formatIds[slot][0] == -1)
        return profile->GetFormatCount();
    return m_formatCounts[slot];
}

CProfilor* COVSubProductContext::getFormatContext(COVProfileContext* profile, int i) const
{
    if (!profile)
        return nullptr;
    const int slot = getProfileIndex(profile->GetProfileID());
    if (slot < 0)
        return nullptr;
    if (m_formatCounts[slot] > 0 && m_formatIds[slot][0] == -1)
        return profile->GetFormatContext(i);
    if (i < 0 || i >= m_formatCounts[slot])
        return nullptr;
    return profile->GetFormatContext(static_cast<unsigned>(m_formatIds[slot][i]));
}

// The first allowed format of the first allowed profile. If either is absent from the catalogue
// the answer is null; later entries are not tried.
CProfilor* COVSubProductContext::GetDefaultFmtContext() const
{
    COVProfileMgr* mgr = catalogue();
    if (m_profileCount == 0 || !mgr)
        return nullptr;
    if (m_profileIds[0] == -1)
        return mgr->GetDefaultFmtContext();
    COVProfileContext* profile = mgr->GetProfileContext(static_cast<unsigned>(m_profileIds[0]));
    if (!profile || m_formatCounts[0] == 0)
        return nullptr;
    if (m_formatIds[0][0] == -1)
        return profile->GetFormatContext(0);
    return profile->GetFormatContext(static_cast<unsigned>(m_formatIds[0][0]));
}

CProfilor* COVSubProductContext::GetDefaultAudioFmtContext()
{
    // An edition whose lists leave out this pair gets its own general default instead.
    if (formatValidate(500, 504) && catalogue())
        return catalogue()->GetDefaultAudioFmtContext();
    return GetDefaultFmtContext();
}

CProfilor* COVSubProductContext::GetDefaultHDFmtContext()
{
    if (formatValidate(1000, 1001) && catalogue())
        return catalogue()->GetDefaultHDFmtContext();
    return GetDefaultFmtContext();
}
