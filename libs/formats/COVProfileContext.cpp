/*
 * Builds one profile from the element the reader stands on: attributes first, then a CProfilor for
 * each FileFormat inside it. The profile owns the formats it keeps and deletes them with itself,
 * so pointers from either lookup must not outlive it. Texts stay as stored and are translated on
 * request; saving gathers the profile's texts and those of its formats in one table.
 */
#include "COVProfileContext.h"

#include "COVProfileMgr.h"
#include "CProfilor.h"
#include "CatalogueReader.h"

#include "OVCoreLib/COVLocalizedStrings.h"

using namespace profilor;

COVProfileContext::COVProfileContext(unsigned categoryId, xmlTextReaderPtr reader)
    : m_categoryId(categoryId)
{
    if (const auto name = attribute(reader, "name"))
        OVUtf8CopyToField(m_name, sizeof m_name, *name);
    else
        LogMessage(OV_LOG_WARNING, "failed find profile name attribute.");
    // Must come before the icon id and the formats, whose messages and constructor calls use m_id.
    if (const auto id = attribute(reader, "id"))
        m_id = parseUnsigned(*id);
    else
        LogMessage(OV_LOG_WARNING, "failed find profile ID attribute.");
    if (const auto icon = attribute(reader, "iconid")) {
        if (!OVUtf8CopyToField(m_iconId, sizeof m_iconId, *icon))
            LogMessage(OV_LOG_WARNING, "Format catalogue: icon id of profile %u cut to %d bytes.", m_id, OV_NAME_SIZE - 1);
    } else {
        LogMessage(OV_LOG_WARNING, "failed find profile iconID attribute.");
    }
    if (const auto lang = attribute(reader, "langID"))
        m_langId = parseUnsigned(*lang);
    else
        LogMessage(OV_LOG_WARNING, "failed find profile langID attribute.");

    // The reader only moves forward, so the attributes have to be taken before this walk enters
    // the element's content.
    forEachInside(reader, [&] {
        if (!isStartElement(reader, "FileFormat"))
            return;
        auto* format = new CProfilor(m_categoryId, m_id, reader);
        if (!elementComplete(reader, "FileFormat")) {
            // Cut off by damage: its settings are incomplete, the formats before it are kept.
            LogMessage(OV_LOG_ERROR, "Format catalogue: format %u of profile %u is cut off; dropped.", format->GetFormatID(), m_id);
            delete format;
        } else if (m_formatCount < OV_MAX_FORMATS) {
            // Kept formats fill the array without gaps, in catalogue order, so a dropped one
            // leaves no hole and the slots below m_formatCount are never null.
            m_formats[m_formatCount++] = format;
        } else {
            LogMessage(OV_LOG_WARNING, "Format catalogue: profile %u has more than %d formats; format %u dropped.", m_id,
                       OV_MAX_FORMATS, format->GetFormatID());
            delete format;
        }
    });
}

COVProfileContext::~COVProfileContext()
{
    for (int i = 0; i < m_formatCount; ++i)
        delete m_formats[i];
}

const char* COVProfileContext::getProfileName() const { return COVProfileMgr::localized(m_name); }
const char* COVProfileContext::getProfileDesci() const { return COVProfileMgr::localized(m_description); }

CProfilor* COVProfileContext::GetFormatContext(int index, OVSubProductID) const
{
    // With three formats kept, indexes 0 to 2 give a format, while -1 and 3 give null.
    return index >= 0 && index < m_formatCount ? m_formats[index] : nullptr;
}

CProfilor* COVProfileContext::GetFormatContext(unsigned formatId) const
{
    // Ids are not compared when formats are stored, so among duplicates the first in catalogue
    // order wins.
    for (int i = 0; i < m_formatCount; ++i)
        if (m_formats[i]->GetFormatID() == formatId)
            return m_formats[i];
    return nullptr;
}

bool COVProfileContext::saveLocalizedStrings(const char* path) const
{
    COVLocalizedStrings table(nullptr);
    saveLocalizedStrings(&table);
    return table.saveLocalizeStrings(path);
}

void COVProfileContext::saveLocalizedStrings(COVLocalizedStrings* table) const
{
    if (!table)
        return;
    for (const char* text : {m_description, m_name})
        if (*text)
            table->setLocalizedString(text, nullptr, text);
    for (int i = 0; i < m_formatCount; ++i)
        m_formats[i]->saveLocalizedStrings(table);
}
