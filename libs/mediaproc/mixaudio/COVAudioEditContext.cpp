#include "COVAudioEditContext.h"

#include "OVCodecs/OVCodecsExport.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace {

// Attribute names in the order they are written and read.
constexpr const char* kIsFade = "is_fadein_fadeout";
constexpr const char* kFadeIn = "fadein_length";
constexpr const char* kFadeOut = "fadeout_length";
constexpr const char* kIsCut = "is_cut";
constexpr const char* kCutStart = "cut_start";
constexpr const char* kCutEnd = "cut_end";

void writeNumber(xmlNode* node, const char* name, int64_t value)
{
    // to_chars never looks at the locale, so a German desktop writes the same text.
    char text[32] = {};
    auto res = std::to_chars(text, text + sizeof text - 1, value);
    *res.ptr = '\0';
    // Set, not add: saving twice onto one element must not duplicate attributes.
    xmlSetProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(text));
}

// A whole decimal integer with optional surrounding blanks and sign;
// nothing for anything else (including values out of range).
std::optional<int64_t> parseNumber(const char* text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    while (end > text && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    int64_t value = 0;
    auto res = std::from_chars(text, end, value);
    if (res.ec != std::errc() || res.ptr != end || text == end)
        return std::nullopt;
    return value;
}

// Stored times are clamped to the document bound, so cut and fade arithmetic
// never overflows; a negative cut end keeps its meaning (the source's end).
int64_t clampTicks(int64_t ticks)
{
    return std::clamp<int64_t>(ticks, 0, OV_MAX_STORED_TICKS);
}

std::optional<int64_t> readNumber(xmlNode* node, const char* name)
{
    xmlChar* raw = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!raw)
        return std::nullopt;
    std::optional<int64_t> value = parseNumber(reinterpret_cast<const char*>(raw));
    if (!value)
        COVObject::LogMessage(OV_LOG_WARNING, "audio_editContext: attribute %s is not a number (\"%.64s\"); ignored",
                              name, reinterpret_cast<const char*>(raw));
    xmlFree(raw);
    return value;
}

} // namespace

COVAudioEditContext::COVAudioEditContext(const COVAudioEditContext& other)
    : COVObject(other)
    , m_isFade(other.m_isFade)
    , m_fadeInLength(other.m_fadeInLength)
    , m_fadeOutLength(other.m_fadeOutLength)
    , m_isCut(other.m_isCut)
    , m_cutStart(other.m_cutStart)
    , m_cutEnd(other.m_cutEnd)
{
}

COVAudioEditContext& COVAudioEditContext::operator=(const COVAudioEditContext& other)
{
    m_isFade = other.m_isFade;
    m_fadeInLength = other.m_fadeInLength;
    m_fadeOutLength = other.m_fadeOutLength;
    m_isCut = other.m_isCut;
    m_cutStart = other.m_cutStart;
    m_cutEnd = other.m_cutEnd;
    return *this;
}

COVObject& COVAudioEditContext::operator=(const COVObject& other)
{
    if (auto* ctx = dynamic_cast<const COVAudioEditContext*>(&other))
        *this = *ctx;
    return *this;
}

COVAudioEditContext::~COVAudioEditContext() = default;

bool COVAudioEditContext::setFadeInLength(int64_t ticks)
{
    m_fadeInLength = clampTicks(ticks);
    return true;
}

bool COVAudioEditContext::setFadeOutLength(int64_t ticks)
{
    m_fadeOutLength = clampTicks(ticks);
    return true;
}

bool COVAudioEditContext::setCutStart(int64_t ticks)
{
    m_cutStart = clampTicks(ticks);
    applyFadeRule();
    return true;
}

bool COVAudioEditContext::setCutEnd(int64_t ticks)
{
    m_cutEnd = ticks < 0 ? -1 : clampTicks(ticks);
    applyFadeRule();
    return true;
}

void COVAudioEditContext::applyFadeRule()
{
    // A negative cut end runs to the end of the source, whose length is not
    // known here: the fades may well fit, so they are left as they are.
    if (m_cutEnd < 0)
        return;
    if (m_isFade && m_fadeInLength + m_fadeOutLength > m_cutEnd - m_cutStart)
        m_isFade = false;
}

bool COVAudioEditContext::saveToXMLNode(xmlNode* node) const
{
    if (!node)
        return false;
    writeNumber(node, kIsFade, m_isFade ? 1 : 0);
    writeNumber(node, kFadeIn, m_fadeInLength);
    writeNumber(node, kFadeOut, m_fadeOutLength);
    writeNumber(node, kIsCut, m_isCut ? 1 : 0);
    writeNumber(node, kCutStart, m_cutStart);
    writeNumber(node, kCutEnd, m_cutEnd);
    return true;
}

bool COVAudioEditContext::loadFromXMLNode(xmlNode* node)
{
    if (!node)
        return false;
    if (auto v = readNumber(node, kIsFade))
        m_isFade = *v != 0;
    if (auto v = readNumber(node, kFadeIn))
        m_fadeInLength = clampTicks(*v);
    if (auto v = readNumber(node, kFadeOut))
        m_fadeOutLength = clampTicks(*v);
    if (auto v = readNumber(node, kIsCut))
        m_isCut = *v != 0;
    if (auto v = readNumber(node, kCutStart))
        m_cutStart = *v == -1 ? -1 : clampTicks(*v); // -1: no cut start
    if (auto v = readNumber(node, kCutEnd))
        m_cutEnd = *v < 0 ? -1 : clampTicks(*v);
    return true;
}
