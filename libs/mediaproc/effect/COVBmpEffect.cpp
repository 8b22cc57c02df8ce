/*
 * Keeps the ID and integer parameters of an effect, and provides what derived effects share:
 * checked access, saving, loading, copying and comparing. A derived constructor sets its ID and
 * defines its parameters; later changes through the setter or loadData end in effectParamsChanged,
 * where a derived class can refresh what it computes from them. doBmpEffect here only validates
 * the image, and derived versions call it first.
 */
#include "COVBmpEffect.h"

#include "OVBmpEffectCatalogue.h"

#include <cstring>

COVBmpEffect::COVBmpEffect()
    : m_nParamCount(0)
    , m_nEffectID(OVBmpEffectNone)
{
    std::memset(m_nParamValue, 0, sizeof m_nParamValue);
    std::memset(m_szParamName, 0, sizeof m_szParamName);
    std::memset(m_nParamDefault, 0, sizeof m_nParamDefault);
}

COVBmpEffect::~COVBmpEffect() = default;

const char* COVBmpEffect::getEffectName() const
{
    return OVGetBmpEffectName(m_nEffectID);
}

OVBmpEffectID COVBmpEffect::getEffectID() const
{
    return m_nEffectID;
}

int COVBmpEffect::getEffectParamCount() const
{
    return m_nParamCount;
}

const char* COVBmpEffect::getEffectParamName(int index) const
{
    if (index < 0 || index >= m_nParamCount)
        return nullptr;
    return m_szParamName[index];
}

int COVBmpEffect::getEffectParamDefaultValue(int index) const
{
    if (index < 0 || index >= m_nParamCount)
        return 0;
    return m_nParamDefault[index];
}

void COVBmpEffect::setEffectParamValue(int value, int index)
{
    if (index < 0 || index >= m_nParamCount)
        return;
    m_nParamValue[index] = value;
    effectParamsChanged();
}

int COVBmpEffect::getEffectParamValue(int index) const
{
    if (index < 0 || index >= m_nParamCount)
        return 0;
    return m_nParamValue[index];
}

// Hands out the address of the member array itself, not a copy: it is valid only as long as this
// object, and later parameter changes show through it.
bool COVBmpEffect::saveData(void** data, int& size)
{
    if (!data) {
        LogMessage(OV_LOG_ERROR, "failed to save effect parameter info.");
        return false;
    }
    *data = m_nParamValue;
    size = static_cast<int>(sizeof m_nParamValue);
    return true;
}

int COVBmpEffect::loadData(void* data, int size)
{
    // A longer block is accepted and its tail ignored; a shorter one is refused before any value
    // changes.
    if (!data || size < static_cast<int>(sizeof m_nParamValue)) {
        LogMessage(OV_LOG_ERROR, "faied to load effect parameter info data for error data size.");
        return 0;
    }
    // memmove: the block may be our own, as handed out by saveData.
    std::memmove(m_nParamValue, data, sizeof m_nParamValue);
    effectParamsChanged();
    return static_cast<int>(sizeof m_nParamValue);
}

bool COVBmpEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    // Four bytes per pixel must fit in a row. The product is widened first, since a width of
    // 0x40000000 times 4 would wrap to 0 in 32 bits. An empty image passes with any stride.
    const bool rowsFit = info && (info->m_nWidth == 0 || info->m_nHeight == 0
                                  || static_cast<unsigned long long>(info->m_nWidth) * 4 <= info->m_nstrideWidth);
    if (!info || !info->m_data || !rowsFit) {
        const char* name = getEffectName();
        LogMessage(OV_LOG_ERROR, "do effect: %s, error parameter.", name ? name : "");
        return false;
    }
    return true;
}

COVBmpEffect* COVBmpEffect::clone() const
{
    COVBmpEffect* copy = OVCreateBmpEffectByID(m_nEffectID);
    if (!copy)
        return nullptr;
    // Values go through the setter so that the copy's own effectParamsChanged runs for them.
    for (int i = 0; i < m_nParamCount; ++i)
        copy->setEffectParamValue(m_nParamValue[i], i);
    return copy;
}

bool COVBmpEffect::operator==(const COVBmpEffect& other) const
{
    if (!COVObject::operator==(other))
        return false;
    if (this == &other)
        return true;
    if (m_nEffectID != other.m_nEffectID || m_nParamCount != other.m_nParamCount)
        return false;
    for (int i = 0; i < m_nParamCount; ++i) {
        if (m_nParamValue[i] != other.m_nParamValue[i])
            return false;
    }
    return true;
}

void COVBmpEffect::setEffectID(OVBmpEffectID id)
{
    m_nEffectID = id;
}

void COVBmpEffect::defineEffectParam(int index, const char* name, int defaultValue, int initialValue)
{
    if (index < 0 || index >= kOVBmpEffectMaxParams)
        return;
    // Clearing the whole name first keeps it terminated, as strncpy copies at most one byte less
    // than the buffer holds.
    std::memset(m_szParamName[index], 0, kOVBmpEffectParamNameSize);
    if (name)
        std::strncpy(m_szParamName[index], name, kOVBmpEffectParamNameSize - 1);
    m_nParamDefault[index] = defaultValue;
    m_nParamValue[index] = initialValue;
    // The count grows to the highest index defined, so parameters may be defined in any order.
    if (m_nParamCount < index + 1)
        m_nParamCount = index + 1;
}

void COVBmpEffect::effectParamsChanged()
{
}
