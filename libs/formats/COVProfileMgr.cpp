/*
 * Walks the catalogue XML once, from front to back, and turns it into two flat arrays, categories
 * and profiles, that the lookups then scan. Each profile remembers the id of the category read
 * last before it, which is the only link between the two arrays. The process-wide catalogue and
 * the name table live in file-level pointers; they are made, replaced and deleted under one mutex,
 * and the next getProfileMgr after a destroy builds them again. Lookups go by int position or by
 * unsigned id and give null or 0 when nothing matches.
 */
#include "COVProfileMgr.h"

#include "COVCategoryContext.h"
#include "COVProfileContext.h"
#include "COVResourceFormat.h"
#include "CProfilor.h"
#include "CatalogueReader.h"

#include "OVCoreLib/OVXmlRead.h"
#include "OVFormatContext.h"

#include "OVCoreLib/COVLocalizedStrings.h"

#include <mutex>

using namespace profilor;

namespace {

std::mutex g_lock;
COVProfileMgr* g_manager = nullptr;
COVLocalizedStrings* g_names = nullptr;

} // namespace

COVProfileMgr::COVProfileMgr()
{
    COVResourceFormat loader(OVFormat_getBundleID());
    COVResourceData found;
    if (loader.OVLoadResource(COVResourceFormat::kFormatContextId, 2, &found) != 1) {
        LogMessage(OV_LOG_ERROR, "Failed Find Format Context XML File");
        return;
    }
    read(found.path);
}

COVProfileMgr::COVProfileMgr(const char* path)
{
    read(path);
}

COVProfileMgr::~COVProfileMgr()
{
    clear();
}

// Also the way back to an empty catalogue when a read is abandoned halfway. Lookups test the
// counts before touching a slot, so zeroing them is enough to put the deleted pointers out of
// reach.
void COVProfileMgr::clear()
{
    for (int i = 0; i < m_profileCount; ++i)
        delete m_profiles[i];
    for (int i = 0; i < m_categoryCount; ++i)
        delete m_categories[i];
    m_profileCount = m_categoryCount = 0;
    m_version[0] = 0;
}

void COVProfileMgr::read(const char* path)
{
    xmlTextReaderPtr reader = path ? openReader(path) : nullptr;
    if (!reader) {
        LogMessage(OV_LOG_ERROR, "Failed to Load XML File(%s).", path ? path : "");
        return;
    }
    // Category and Profile are matched by document order alone, not by nesting: a Profile takes
    // the id of the latest Category start tag, and one before the first Category has no id to take
    // and is refused.
    bool haveCategory = false;
    unsigned categoryId = 0;
    int rc;
    while ((rc = xmlTextReaderRead(reader)) == 1) {
        // Tested at each node this loop reads, before its content is used. Everything read so far
        // is thrown away here, whereas a syntax error further down keeps the finished profiles.
        if (OVXmlReaderAtEntityDeclarations(reader)) {
            LogMessage(OV_LOG_ERROR, "Format catalogue %s declares entities; such a document is not loaded.", path);
            xmlFreeTextReader(reader);
            clear();
            return;
        }
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        if (isStartElement(reader, "ZiravevFileFormat")) {
            const auto version = attribute(reader, "version");
            OVUtf8CopyToField(m_version, sizeof m_version, version ? *version : "");
        } else if (isStartElement(reader, "Category")) {
            const auto name = attribute(reader, "name");
            const auto id = attribute(reader, "id");
            const auto icon = attribute(reader, "iconid");
            const auto lang = attribute(reader, "langID");
            // Kept outside the array, so profiles still get the right category id when the
            // category itself is dropped because the array is full. A missing id counts as 0.
            categoryId = id ? parseUnsigned(*id) : 0;
            haveCategory = true;
            if (m_categoryCount < OV_MAX_CATEGORIES) {
                m_categories[m_categoryCount++] = new COVCategoryContext(
                    categoryId, name ? name->c_str() : nullptr, lang ? parseUnsigned(*lang) : 0,
                    icon ? icon->c_str() : "");
            } else {
                LogMessage(OV_LOG_WARNING, "Format catalogue: more than %d categories; category %u dropped.", OV_MAX_CATEGORIES,
                           categoryId);
            }
        } else if (isStartElement(reader, "Profile")) {
            if (!haveCategory) {
                LogMessage(OV_LOG_ERROR, "Error Category profile.");
                continue;
            }
            // Built even when the array is full, because the constructor is what moves the reader
            // past the element's end tag; skipping it would leave this loop reading the profile's
            // inner elements.
            auto* profile = new COVProfileContext(categoryId, reader);
            if (m_profileCount < OV_MAX_PROFILES) {
                m_profiles[m_profileCount++] = profile;
            } else {
                LogMessage(OV_LOG_WARNING, "Format catalogue: more than %d profiles; profile %u dropped.", OV_MAX_PROFILES,
                           profile->GetProfileID());
                delete profile;
            }
        }
    }
    xmlFreeTextReader(reader);
    if (rc < 0) {
        // Formats cut off were dropped as they were read; the complete ones stay.
        LogMessage(OV_LOG_ERROR, "Failed to parse XML File(%s); keeping the %d profiles read before the damage.", path,
                   m_profileCount);
    }
}

COVProfileMgr* COVProfileMgr::getProfileMgr()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A catalogue that failed to load is still a manager, so the read is not tried again until
    // destroyProfileMgr. The name table is tested on its own: one set earlier by
    // loadLocalizedStrings is kept.
    if (!g_manager)
        g_manager = new COVProfileMgr();
    if (!g_names)
        g_names = new COVLocalizedStrings("localizedformat", OVFormat_getBundleID());
    return g_manager;
}

void COVProfileMgr::destroyProfileMgr()
{
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_manager;
    g_manager = nullptr;
    delete g_names;
    g_names = nullptr;
}

COVLocalizedStrings* COVProfileMgr::getNameTable()
{
    return g_names;
}

const char* COVProfileMgr::localized(const char* key)
{
    if (!key)
        return nullptr;
    return g_names ? g_names->getLocalizedString(key, nullptr, nullptr) : key;
}

void COVProfileMgr::loadLocalizedStrings(const char* path)
{
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_names;
    g_names = new COVLocalizedStrings(path, OVFormat_getBundleID());
}

COVProfileContext* COVProfileMgr::GetProfileContext(int index, OVSubProductID) const
{
    return index >= 0 && index < m_profileCount ? m_profiles[index] : nullptr;
}

// The argument type picks the overload: GetProfileContext(1) means the second profile,
// GetProfileContext(1u) the one whose id is 1. Ids held in an int need a cast.
COVProfileContext* COVProfileMgr::GetProfileContext(unsigned id) const
{
    for (int i = 0; i < m_profileCount; ++i)
        if (m_profiles[i]->GetProfileID() == id)
            return m_profiles[i];
    return nullptr;
}

CProfilor* COVProfileMgr::GetFormatContext(unsigned profileId, unsigned formatId) const
{
    const COVProfileContext* profile = GetProfileContext(profileId);
    return profile ? profile->GetFormatContext(formatId) : nullptr;
}

CProfilor* COVProfileMgr::GetDefaultFmtContext(OVSubProductID) const
{
    // The literal 0 is an int, so this is the first format by position, not the one with id 0.
    return m_profileCount > 0 ? m_profiles[0]->GetFormatContext(0) : nullptr;
}

CProfilor* COVProfileMgr::GetDefaultAudioFmtContext(OVSubProductID) const { return GetFormatContext(500, 504); }
CProfilor* COVProfileMgr::GetDefaultHDFmtContext(OVSubProductID) const { return GetFormatContext(1000, 1001); }

COVCategoryContext* COVProfileMgr::GetCategoryContext(int index) const
{
    return index >= 0 && index < m_categoryCount ? m_categories[index] : nullptr;
}

const COVCategoryContext* COVProfileMgr::categoryById(unsigned id) const
{
    for (int i = 0; i < m_categoryCount; ++i)
        if (m_categories[i]->getCategoryID() == id)
            return m_categories[i];
    return nullptr;
}

unsigned COVProfileMgr::GetCategoryID(int index, OVSubProductID) const
{
    // 0 is also the id of a category without an id attribute, so it does not prove that index was
    // out of range.
    const COVCategoryContext* c = GetCategoryContext(index);
    return c ? c->getCategoryID() : 0;
}

const char* COVProfileMgr::GetCategoryName(int index, OVSubProductID) const
{
    const COVCategoryContext* c = GetCategoryContext(index);
    return c ? c->getCategoryName() : nullptr;
}

const char* COVProfileMgr::GetCategoryName(unsigned id) const
{
    const COVCategoryContext* c = categoryById(id);
    return c ? c->getCategoryName() : nullptr;
}

const char* COVProfileMgr::GetCategoryIconID(int index, OVSubProductID) const
{
    const COVCategoryContext* c = GetCategoryContext(index);
    return c ? c->getIconID() : nullptr;
}

const char* COVProfileMgr::GetCategoryIconID(unsigned id) const
{
    const COVCategoryContext* c = categoryById(id);
    return c ? c->getIconID() : nullptr;
}

bool COVProfileMgr::saveLocalizedStrings(const char* path) const
{
    COVLocalizedStrings table(nullptr);
    saveLocalizedStrings(&table);
    return table.saveLocalizeStrings(path);
}

void COVProfileMgr::saveLocalizedStrings(COVLocalizedStrings* table) const
{
    if (!table)
        return;
    for (int i = 0; i < m_categoryCount; ++i)
        m_categories[i]->saveLocalizedStrings(table);
    for (int i = 0; i < m_profileCount; ++i)
        m_profiles[i]->saveLocalizedStrings(table);
}
