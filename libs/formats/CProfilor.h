#pragma once
// One output file format of a profile: names, icon, and the muxer context
// (container and encoders) it owns. Built by the catalogue reader from one
// FileFormat element; read-only afterwards. Hand out copies of the muxer
// context (its copy constructor) to anyone who changes settings.
#include "ProfilorExport.h"

#include "OVCoreLib/COVObject.h"

#include <libxml/xmlreader.h>

class COVLocalizedStrings;
class COVMuxerContext;

class PROFILOR_EXPORT CProfilor : public COVObject {
public:
    // Reads the attributes and content of the FileFormat element the reader
    // stands on, up to its end tag (or at once for <FileFormat/>).
    CProfilor(unsigned categoryId, unsigned profileId, xmlTextReaderPtr reader);
    ~CProfilor() override;
    CProfilor(const CProfilor&) = delete;
    CProfilor& operator=(const CProfilor&) = delete;

    unsigned GetProfileID() const { return m_profileId; }
    unsigned GetCategroyID() const { return m_categoryId; }
    unsigned GetFormatID() const { return m_formatId; }
    const char* GetIconID() const { return m_iconId; }
    unsigned GetNameLangID() const { return m_nameLangId; }
    unsigned GetDescLangID() const { return m_descLangId; }
    // The owned context, not a copy; null when the entry had no MuxerID.
    COVMuxerContext* getMuxerContext() const { return m_muxer; }
    // Through the catalogue's name table.
    const char* getFormatName() const;
    const char* getFormatDesci() const;
    const char* getStoredName() const { return m_name; }
    const char* getStoredDesci() const { return m_description; }

    bool saveLocalizedStrings(const char* path) const;
    void saveLocalizedStrings(COVLocalizedStrings* table) const;

private:
    void readContent(xmlTextReaderPtr reader);
    void readEncoders(xmlTextReaderPtr reader, bool video);

    unsigned m_profileId;
    unsigned m_categoryId;
    unsigned m_formatId = 0;
    unsigned m_nameLangId = 0;
    unsigned m_descLangId = 0;
    char m_iconId[OV_NAME_SIZE] = {0};
    char m_name[OV_NAME_SIZE] = {0};
    char m_description[OV_DESC_SIZE] = {0};
    COVMuxerContext* m_muxer = nullptr;
};
