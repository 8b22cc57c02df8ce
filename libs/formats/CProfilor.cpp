/*
 * Turns one format element of the catalogue into an object with its muxer and encoder settings.
 * The constructor takes the attributes, then readContent walks the children: MuxerID creates the
 * muxer, and readEncoders builds an encoder for each Video or Audio Codec that has an id and hands
 * it to that muxer. MuxerID therefore has to come before the encoders that are to be kept. Inside
 * a Codec, readSetting fills the encoder with single values, or through readList and addEntry with
 * a list of choices and the position of its default. Unusable list entries are logged and dropped
 * while the rest still loads.
 */
#include "CProfilor.h"

#include "COVProfileMgr.h"
#include "CatalogueReader.h"

#include "OVCodecs/COVMuxerContext.h"
#include "OVCoreLib/COVLocalizedStrings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

using namespace profilor;

namespace {

// Longest entry text per list; bitrates and rates leave room for " bps" / " Hz".
constexpr size_t kMaxEntry = 31;
// 27 characters plus " bps" and 28 plus " Hz" both come to 31, the same limit as kMaxEntry.
constexpr size_t kMaxBitrateEntry = 27;
constexpr size_t kMaxRateEntry = 28;
constexpr size_t kMaxPairNumber = 15;

// There is always at least one entry, since empty text gives one empty string, and "a,,b" gives
// three. Blanks around commas stay in the entries.
std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        entries.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return entries;
        start = comma + 1;
    }
}

// "720x480" -> 720, 480. False (entry unusable) when the first number is too long.
bool splitPair(const std::string& entry, int& first, int& second)
{
    first = second = 0;
    // Without an x the entry still counts as usable, with both numbers 0; callers that need
    // positive numbers have to test for them, as DisplayAspect does.
    const size_t x = entry.find('x');
    if (x == std::string::npos) {
        COVObject::LogMessage(OV_LOG_WARNING, "Error Number format string.");
        COVObject::LogMessage(OV_LOG_WARNING, "Error Number format string.");
        return true;
    }
    if (x > kMaxPairNumber)
        return false;
    const auto a = parseInt(entry.substr(0, x));
    const auto b = parseInt(entry.substr(x + 1));
    if (!a || !b)
        return false;
    first = *a;
    second = *b;
    return true;
}

const char* channelName(int channels)
{
    switch (channels) {
    case 1: return "1.0 Mono";
    case 2: return "2.0 Stereo";
    case 3: return "2.1 Stereo";
    case 4: return "4.0 Quad";
    case 5: return "4.1 Surround";
    case 6: return "5.1 Surround";
    default: return nullptr;
    }
}

enum class ListKind { Resolution, Framerate, Bitrate, Samplerate, Channel, SampleBits };

struct ListElement {
    const char* element;
    ListKind kind;
    size_t maxEntry;
};

// readSetting finds list elements through this table; a new kind needs a row here and a case in
// both addEntry and setDefault.
const ListElement kLists[] = {
    {"Resolution", ListKind::Resolution, kMaxEntry},   {"FPS", ListKind::Framerate, kMaxEntry},
    {"Bitrate", ListKind::Bitrate, kMaxBitrateEntry},   {"SampleRate", ListKind::Samplerate, kMaxRateEntry},
    {"Channel", ListKind::Channel, kMaxEntry},         {"SampleBits", ListKind::SampleBits, kMaxEntry},
};

// Adds one entry; false when it is unusable and was dropped.
bool addEntry(COVEncodecContext* enc, ListKind kind, const std::string& entry)
{
    OVRational r;
    OVElement e;
    switch (kind) {
    case ListKind::Resolution:
        // "auto" has no numbers to split and passes by name alone. The name keeps the catalogue's
        // own spelling, unlike frame rates, whose label is made from the numbers.
        if (strcasecmp(entry.c_str(), "auto") != 0 && !splitPair(entry, r.first, r.second))
            return false;
        OVUtf8CopyToField(r.name, sizeof r.name, entry);
        enc->addSupportResolution(r);
        return true;
    case ListKind::Framerate:
        if (!splitPair(entry, r.first, r.second))
            return false;
        // The pair is a fraction: 25x1 is labelled "25 FPS", while 30000x1001 is divided and
        // becomes "29.970 FPS".
        if (r.second == 1)
            std::snprintf(r.name, sizeof r.name, "%d FPS", r.first);
        else if (r.second != 0)
            std::snprintf(r.name, sizeof r.name, "%0.3f FPS",
                          static_cast<double>(static_cast<float>(r.first) / static_cast<float>(r.second)));
        else // the quotient as floating point division gives it, without dividing by zero
            std::snprintf(r.name, sizeof r.name, "%s FPS", r.first > 0 ? "inf" : r.first < 0 ? "-inf" : "nan");
        enc->addSupportFramerate(r);
        return true;
    case ListKind::Bitrate: {
        const auto value = parseInt(entry);
        if (!value)
            return false;
        e.value = *value;
        std::snprintf(e.name, sizeof e.name, "%s bps", entry.c_str());
        enc->addSupportBitrate(e);
        return true;
    }
    case ListKind::Samplerate: {
        const auto value = parseInt(entry);
        if (!value)
            return false;
        e.value = *value;
        std::snprintf(e.name, sizeof e.name, "%s Hz", entry.c_str());
        enc->addSupportSamplerate(e);
        return true;
    }
    case ListKind::Channel: {
        const auto value = parseInt(entry);
        if (!value)
            return false;
        e.value = *value;
        // Counts without a name of their own are labelled with the entry text, so 8 is shown as
        // "8".
        const char* name = channelName(e.value);
        OVUtf8CopyToField(e.name, sizeof e.name, name ? name : entry);
        enc->addSupportChannel(e);
        return true;
    }
    case ListKind::SampleBits: {
        // Sizes other than 16 and 8 add no format yet return true, so readList neither warns nor
        // skips their position.
        const long bits = parseNumber(entry);
        if (bits == 16)
            enc->addSupportSampleFormat(OV_SAMPLE_FMT_S16);
        else if (bits == 8)
            enc->addSupportSampleFormat(OV_SAMPLE_FMT_U8);
        return true;
    }
    }
    return false;
}

void setDefault(COVEncodecContext* enc, ListKind kind, int index)
{
    switch (kind) {
    case ListKind::Resolution: enc->setDefaultResolution(index); break;
    case ListKind::Framerate: enc->setDefaultFramerate(index); break;
    case ListKind::Bitrate: enc->setDefaultBitrate(index); break;
    case ListKind::Samplerate: enc->setDefaultSamplerate(index); break;
    case ListKind::Channel: enc->setDefaultChannel(index); break;
    case ListKind::SampleBits: enc->setDefaultSampleFormat(index); break;
    }
}

void readList(xmlTextReaderPtr reader, COVEncodecContext* enc, const ListElement& list)
{
    const std::optional<std::string> text = elementText(reader);
    const std::optional<std::string> def = attribute(reader, "def");
    // -1 is handed on when there is no def attribute, no text, or no accepted entry equal to def.
    int defaultIndex = -1;
    if (text) {
        int index = 0;
        for (const std::string& entry : splitAtCommas(*text)) {
            if (entry.size() > list.maxEntry) {
                COVObject::LogMessage(OV_LOG_WARNING, "Format catalogue: %s entry longer than %zu characters dropped.",
                                      list.element, list.maxEntry);
                continue;
            }
            // def is compared with the entry text before parsing, ignoring case, so 720X480 finds
            // 720x480 but 0720x480 does not. With duplicates the last match wins.
            const bool matches = def && strcasecmp(def->c_str(), entry.c_str()) == 0;
            if (!addEntry(enc, list.kind, entry)) {
                COVObject::LogMessage(OV_LOG_WARNING, "Format catalogue: %s entry \"%s\" with a number too long or out of range dropped.",
                                      list.element, entry.c_str());
                continue;
            }
            // Sample sizes count every entry, also those that add nothing:
            // a default past the end of the list then means none.
            if (matches)
                defaultIndex = index;
            // Dropped entries take no number, so that index follows what was added to the encoder:
            // if the second of three resolutions is dropped, the third has index 1.
            ++index;
        }
    }
    setDefault(enc, list.kind, defaultIndex);
}

// Applies a setting element to the encoder; false when the element is no setting.
bool readSetting(xmlTextReaderPtr reader, COVEncodecContext* enc)
{
    for (const ListElement& list : kLists) {
        if (isStartElement(reader, list.element)) {
            if (enc)
                readList(reader, enc, list);
            return true;
        }
    }
    if (isStartElement(reader, "DisplayAspect")) {
        // "4x3": the shape a TV shows the pictures at, whatever the frame's size.
        const std::optional<std::string> text = elementText(reader);
        int width = 0, height = 0;
        if (enc && text && text->size() <= kMaxEntry && splitPair(*text, width, height) && width > 0 && height > 0)
            enc->setDisplayAspect(width, height);
        else if (enc && text)
            COVObject::LogMessage(OV_LOG_WARNING, "Format catalogue: DisplayAspect \"%s\" unusable; ignored.", text->c_str());
        return true;
    }
    const char* const numbers[] = {"InterlacedEncode", "EncodeProfile", "EncodeLevel", "Pass2"};
    for (const char* name : numbers) {
        if (!isStartElement(reader, name))
            continue;
        const std::optional<std::string> text = elementText(reader);
        if (!enc || !text)
            return true;
        // Both readings are needed: the flags look at the long value, while profile and level take
        // only what fits an int. Pass2 is on for exactly 1, InterlacedEncode for anything but 0.
        const long value = parseNumber(*text);
        const auto fitting = parseInt(*text);
        // Pointers are compared, not text; that works because name is taken from this very array.
        if (name == numbers[0])
            enc->setInterlaceEncoded(value != 0);
        else if ((name == numbers[1] || name == numbers[2]) && !fitting)
            COVObject::LogMessage(OV_LOG_WARNING, "Format catalogue: %s \"%s\" out of range; ignored.", name, text->c_str());
        else if (name == numbers[1])
            enc->setEncodedProfile(*fitting);
        else if (name == numbers[2])
            enc->setEncodedLevel(*fitting);
        else
            enc->setTwoPassEncoded(value == 1);
        return true;
    }
    return false;
}

} // namespace

CProfilor::CProfilor(unsigned categoryId, unsigned profileId, xmlTextReaderPtr reader)
    : m_profileId(profileId)
    , m_categoryId(categoryId)
{
    // Attributes come first, since readContent moves the reader off the start tag. It also passes
    // m_formatId to the muxer, so the id has to be known by then.
    if (const auto name = attribute(reader, "name"))
        OVUtf8CopyToField(m_name, sizeof m_name, *name);
    else
        LogMessage(OV_LOG_WARNING, "Failed to find format name attribute.");
    if (const auto id = attribute(reader, "id"))
        m_formatId = parseUnsigned(*id);
    else
        LogMessage(OV_LOG_WARNING, "Failed to find format id attribute");
    if (const auto icon = attribute(reader, "iconid")) {
        if (!OVUtf8CopyToField(m_iconId, sizeof m_iconId, *icon))
            LogMessage(OV_LOG_WARNING, "Format catalogue: icon id of format %u cut to %d bytes.", m_formatId, OV_NAME_SIZE - 1);
    } else {
        LogMessage(OV_LOG_WARNING, "Failed to find format iconid attribute");
    }
    if (const auto lang = attribute(reader, "langID"))
        m_nameLangId = parseUnsigned(*lang);
    else
        LogMessage(OV_LOG_WARNING, "Failed to find format langID attribute %d", static_cast<int>(m_formatId));

    readContent(reader);

    // Done last because Description may follow MuxerID, and a later MuxerID replaces the muxer;
    // only now are both final. Without a MuxerID there is nothing to fill in.
    if (m_muxer) {
        m_muxer->setDesci(m_description);
        m_muxer->setLongName(m_name);
        m_muxer->setDesciLangID(m_descLangId);
        m_muxer->setLongNameLangID(m_nameLangId);
    }
}

CProfilor::~CProfilor()
{
    delete m_muxer;
}

void CProfilor::readContent(xmlTextReaderPtr reader)
{
    forEachInside(reader, [&] {
        if (isStartElement(reader, "Description")) {
            if (const auto lang = attribute(reader, "langID"))
                m_descLangId = parseUnsigned(*lang);
            else
                LogMessage(OV_LOG_WARNING, "Failed to find format LangID attribute(%d).", static_cast<int>(m_formatId));
            if (const auto text = elementText(reader))
                OVUtf8CopyToField(m_description, sizeof m_description, *text);
            else
                LogMessage(OV_LOG_WARNING, "Failed find format desciption.");
        } else if (isStartElement(reader, "MuxerID")) {
            if (const auto text = elementText(reader)) {
                // A second MuxerID replaces the first; the encoders read so far go with it.
                delete m_muxer;
                const auto muxer = parseInt(*text);
                if (!muxer)
                    LogMessage(OV_LOG_WARNING, "Format catalogue: MuxerID \"%s\" out of range; no such muxer.", text->c_str());
                // An unreadable id still makes a muxer, with id -1, so the encoders that follow
                // have an owner and the format's texts a place to go.
                m_muxer = new COVMuxerContext(muxer ? *muxer : -1, m_profileId, m_formatId);
            } else {
                LogMessage(OV_LOG_WARNING, "Failed to get MuxerID.");
            }
        } else if (isStartElement(reader, "Video")) {
            readEncoders(reader, true);
        } else if (isStartElement(reader, "Audio")) {
            readEncoders(reader, false);
        }
    });
}

void CProfilor::readEncoders(xmlTextReaderPtr reader, bool video)
{
    // A missing or unreadable def becomes -1, the same value readList uses for no default.
    const auto def = attribute(reader, "def");
    const int defaultIndex = def ? parseInt(*def).value_or(-1) : -1;
    COVEncodecContext* current = nullptr;

    // Passes ownership of the finished encoder to the muxer, or deletes it when no MuxerID has
    // been read. Clearing current afterwards prevents a second delete at the next Codec or at the
    // end.
    auto finishCodec = [&] {
        if (current && m_muxer) {
            if (video)
                m_muxer->addVideoEncodeContext(current);
            else
                m_muxer->addAudioEncodeContext(current);
        } else {
            delete current;
        }
        current = nullptr;
    };

    forEachInside(reader, [&] {
        if (isStartElement(reader, "Codec")) {
            delete current; // a Codec left open inside another
            current = nullptr;
            if (const auto id = attribute(reader, "id")) {
                const auto codec = parseInt(*id);
                if (!codec)
                    LogMessage(OV_LOG_WARNING, "Format catalogue: codec id \"%s\" out of range; no such codec.", id->c_str());
                current = new COVEncodecContext(codec ? *codec : -1);
                const auto name = attribute(reader, "name");
                current->setCodecLongName(name ? name->c_str() : "");
            } else {
                LogMessage(OV_LOG_WARNING, "Failed find codec id attribute.");
            }
            // The reader reports no end tag for a self-closing element, so an empty Codec has to
            // be finished here or it would be lost.
            if (xmlTextReaderIsEmptyElement(reader) == 1)
                finishCodec();
        } else if (isEndElement(reader, "Codec")) {
            finishCodec();
        } else if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT) {
            // Settings outside a Codec, or in one without an id, arrive with current null and
            // change nothing.
            readSetting(reader, current);
        }
    });
    delete current; // no end tag before the end of Video / Audio

    if (m_muxer) {
        if (video)
            m_muxer->setDefaultVideoEncodec(defaultIndex);
        else
            m_muxer->setDefaultAudioEncodec(defaultIndex);
    }
}

// The stored text itself is the key, looked up anew at each call, so a name table loaded later
// takes effect at once.
const char* CProfilor::getFormatName() const { return COVProfileMgr::localized(m_name); }
const char* CProfilor::getFormatDesci() const { return COVProfileMgr::localized(m_description); }

bool CProfilor::saveLocalizedStrings(const char* path) const
{
    COVLocalizedStrings table(nullptr);
    saveLocalizedStrings(&table);
    return table.saveLocalizeStrings(path);
}

void CProfilor::saveLocalizedStrings(COVLocalizedStrings* table) const
{
    if (!table)
        return;
    // Each text is its own key and value; empty ones are left out, since they would add an entry
    // with an empty key.
    for (const char* text : {m_name, m_description})
        if (*text)
            table->setLocalizedString(text, nullptr, text);
}
