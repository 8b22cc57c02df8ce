#include "OVCodecs/COVEncodecContext.h"

#include "OVCodecs/OVCodecTable.h"

#include <algorithm>
#include <numeric>

namespace {

template <typename V>
int validIndex(const V& list, int i)
{
    return i >= 0 && static_cast<size_t>(i) < list.size() ? i : -1;
}

template <typename V>
auto entryAt(const V& list, int i) -> decltype(&list[0])
{
    return validIndex(list, i) >= 0 ? &list[static_cast<size_t>(i)] : nullptr;
}

template <typename V>
const char* nameAt(const V& list, int i)
{
    auto* e = entryAt(list, i);
    return e ? e->name : nullptr;
}

// Records come from files: make sure their names are terminated.
template <typename R>
R terminated(R r)
{
    r.name[sizeof r.name - 1] = 0;
    return r;
}

} // namespace

COVEncodecContext::COVEncodecContext(int codecId, COVMuxerContext* owner)
    : m_codecId(codecId)
    , m_owner(owner)
{
}

COVEncodecContext::COVEncodecContext(const COVEncodecContext& other)
    : COVObject(other)
    , m_codecId(other.m_codecId)
    , m_owner(nullptr)
    , m_longName(other.m_longName)
    , m_resolutions(other.m_resolutions)
    , m_framerates(other.m_framerates)
    , m_bitrates(other.m_bitrates)
    , m_samplerates(other.m_samplerates)
    , m_channels(other.m_channels)
    , m_sampleFormats(other.m_sampleFormats)
    , m_resolution(other.m_resolution)
    , m_framerate(other.m_framerate)
    , m_bitrate(other.m_bitrate)
    , m_samplerate(other.m_samplerate)
    , m_channel(other.m_channel)
    , m_sampleFormat(other.m_sampleFormat)
    , m_interlaced(other.m_interlaced)
    , m_twoPass(other.m_twoPass)
    , m_profile(other.m_profile)
    , m_level(other.m_level)
    , m_displayAspect{other.m_displayAspect[0], other.m_displayAspect[1]}
    , m_quality(other.m_quality)
{
}

COVEncodecContext& COVEncodecContext::operator=(const COVEncodecContext& other)
{
    if (this == &other)
        return *this;
    // The owner stays: the context remains in the list that holds it.
    m_codecId = other.m_codecId;
    m_longName = other.m_longName;
    m_resolutions = other.m_resolutions;
    m_framerates = other.m_framerates;
    m_bitrates = other.m_bitrates;
    m_samplerates = other.m_samplerates;
    m_channels = other.m_channels;
    m_sampleFormats = other.m_sampleFormats;
    m_resolution = other.m_resolution;
    m_framerate = other.m_framerate;
    m_bitrate = other.m_bitrate;
    m_samplerate = other.m_samplerate;
    m_channel = other.m_channel;
    m_sampleFormat = other.m_sampleFormat;
    m_interlaced = other.m_interlaced;
    m_twoPass = other.m_twoPass;
    m_profile = other.m_profile;
    m_level = other.m_level;
    m_displayAspect[0] = other.m_displayAspect[0];
    m_displayAspect[1] = other.m_displayAspect[1];
    m_quality = other.m_quality;
    return *this;
}

void COVEncodecContext::setDisplayAspect(int width, int height)
{
    const bool valid = width > 0 && height > 0;
    m_displayAspect[0] = valid ? width : 0;
    m_displayAspect[1] = valid ? height : 0;
}

COVObject& COVEncodecContext::operator=(const COVObject& other)
{
    if (auto* o = dynamic_cast<const COVEncodecContext*>(&other))
        *this = *o;
    return *this;
}

COVEncodecContext::~COVEncodecContext() = default;

OVMediaKind COVEncodecContext::getCodecKind() const { return OVGetCodecKind(m_codecId); }
const char* COVEncodecContext::getEncoderName() const { return OVGetEncoderName(m_codecId); }
bool COVEncodecContext::isSupported() const { return OVIsCodecSupported(m_codecId); }

void COVEncodecContext::setCodecLongName(const char* name) { m_longName = name ? name : ""; }

const char* COVEncodecContext::getCodecName() const
{
    if (!m_longName.empty())
        return m_longName.c_str();
    const OVCodecInfo* info = OVFindCodecInfo(m_codecId);
    return info ? info->name : "";
}

// Resolutions
void COVEncodecContext::addSupportResolution(const OVRational& r) { m_resolutions.push_back(terminated(r)); }
int COVEncodecContext::getSupportResolutionCount() const { return static_cast<int>(m_resolutions.size()); }
const OVRational* COVEncodecContext::getSupportResolution(int i) const { return entryAt(m_resolutions, i); }
const char* COVEncodecContext::getResolutionName(int i) const { return nameAt(m_resolutions, i); }
void COVEncodecContext::setDefaultResolution(int i) { m_resolution.def = m_resolution.used = i; }
int COVEncodecContext::getDefaultResolutionIndex() const { return validIndex(m_resolutions, m_resolution.def); }
void COVEncodecContext::setUsedResolution(int i) { m_resolution.used = i; }
int COVEncodecContext::getUsedResolutionIndex() const { return validIndex(m_resolutions, m_resolution.used); }
const OVRational* COVEncodecContext::getUsedResolution() const { return entryAt(m_resolutions, m_resolution.used); }

// Frame rates
void COVEncodecContext::addSupportFramerate(const OVRational& r) { m_framerates.push_back(terminated(r)); }
int COVEncodecContext::getSupportFramerateCount() const { return static_cast<int>(m_framerates.size()); }
const OVRational* COVEncodecContext::getSupportFramerate(int i) const { return entryAt(m_framerates, i); }
const char* COVEncodecContext::getFramerateName(int i) const { return nameAt(m_framerates, i); }
void COVEncodecContext::setDefaultFramerate(int i) { m_framerate.def = m_framerate.used = i; }
int COVEncodecContext::getDefaultFramerateIndex() const { return validIndex(m_framerates, m_framerate.def); }
void COVEncodecContext::setUsedFramerate(int i) { m_framerate.used = i; }
int COVEncodecContext::getUsedFramerateIndex() const { return validIndex(m_framerates, m_framerate.used); }
const OVRational* COVEncodecContext::getUsedFramerate() const { return entryAt(m_framerates, m_framerate.used); }

// Bitrates
void COVEncodecContext::addSupportBitrate(const OVElement& e)
{
    m_bitrates.push_back(terminated(e));
    qualityFollowsBitrate();
}
int COVEncodecContext::getSupportBitrateCount() const { return static_cast<int>(m_bitrates.size()); }
const OVElement* COVEncodecContext::getSupportBitrate(int i) const { return entryAt(m_bitrates, i); }
const char* COVEncodecContext::getBitrateName(int i) const { return nameAt(m_bitrates, i); }
void COVEncodecContext::setDefaultBitrate(int i)
{
    m_bitrate.def = m_bitrate.used = i;
    qualityFollowsBitrate();
}
int COVEncodecContext::getDefaultBitrateIndex() const { return validIndex(m_bitrates, m_bitrate.def); }
void COVEncodecContext::setUsedBitrate(int i)
{
    m_bitrate.used = i;
    qualityFollowsBitrate();
}
int COVEncodecContext::getUsedBitrateIndex() const { return validIndex(m_bitrates, m_bitrate.used); }
const OVElement* COVEncodecContext::getUsedBitrate() const { return entryAt(m_bitrates, m_bitrate.used); }

// Sample rates
void COVEncodecContext::addSupportSamplerate(const OVElement& e) { m_samplerates.push_back(terminated(e)); }
int COVEncodecContext::getSupportSamplerateCount() const { return static_cast<int>(m_samplerates.size()); }
const OVElement* COVEncodecContext::getSupportSamplerate(int i) const { return entryAt(m_samplerates, i); }
const char* COVEncodecContext::getSamplerateName(int i) const { return nameAt(m_samplerates, i); }
void COVEncodecContext::setDefaultSamplerate(int i) { m_samplerate.def = m_samplerate.used = i; }
int COVEncodecContext::getDefaultSamplerateIndex() const { return validIndex(m_samplerates, m_samplerate.def); }
void COVEncodecContext::setUsedSamplerate(int i) { m_samplerate.used = i; }
int COVEncodecContext::getUsedSamplerateIndex() const { return validIndex(m_samplerates, m_samplerate.used); }
const OVElement* COVEncodecContext::getUsedSamplerate() const { return entryAt(m_samplerates, m_samplerate.used); }

// Channels
void COVEncodecContext::addSupportChannel(const OVElement& e) { m_channels.push_back(terminated(e)); }
int COVEncodecContext::getSupportChannelCount() const { return static_cast<int>(m_channels.size()); }
const OVElement* COVEncodecContext::getSupportChannel(int i) const { return entryAt(m_channels, i); }
const char* COVEncodecContext::getChannelName(int i) const { return nameAt(m_channels, i); }
void COVEncodecContext::setDefaultChannel(int i) { m_channel.def = m_channel.used = i; }
int COVEncodecContext::getDefaultChannelIndex() const { return validIndex(m_channels, m_channel.def); }
void COVEncodecContext::setUsedChannel(int i) { m_channel.used = i; }
int COVEncodecContext::getUsedChannelIndex() const { return validIndex(m_channels, m_channel.used); }
const OVElement* COVEncodecContext::getUsedChannel() const { return entryAt(m_channels, m_channel.used); }

// Sample formats
void COVEncodecContext::addSupportSampleFormat(int sampleFormat) { m_sampleFormats.push_back(sampleFormat); }
int COVEncodecContext::getSupportSampleFormatCount() const { return static_cast<int>(m_sampleFormats.size()); }
int COVEncodecContext::getSupportSampleFormat(int i) const
{
    const int* f = entryAt(m_sampleFormats, i);
    return f ? *f : -1;
}
void COVEncodecContext::setDefaultSampleFormat(int i) { m_sampleFormat.def = m_sampleFormat.used = i; }
int COVEncodecContext::getDefaultSampleFormatIndex() const { return validIndex(m_sampleFormats, m_sampleFormat.def); }
void COVEncodecContext::setUsedSampleFormat(int i) { m_sampleFormat.used = i; }
int COVEncodecContext::getUsedSampleFormatIndex() const { return validIndex(m_sampleFormats, m_sampleFormat.used); }
int COVEncodecContext::getUsedSampleFormat() const { return getSupportSampleFormat(m_sampleFormat.used); }

// Quality. Bitrates ranked by value (ties keep list order); step q picks
// rank round(q * (n - 1) / 4), and rank r gives step round(r * 4 / (n - 1)).
namespace {

std::vector<int> rankOrder(const std::vector<OVElement>& list)
{
    std::vector<int> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return list[size_t(a)].value < list[size_t(b)].value; });
    return order;
}

} // namespace

bool COVEncodecContext::setCodecQuality(int quality)
{
    if (quality < 0 || quality > 4)
        return false;
    m_quality = quality;
    const int n = static_cast<int>(m_bitrates.size());
    if (n > 0) {
        const int rank = (quality * (n - 1) + 2) / 4;
        m_bitrate.used = rankOrder(m_bitrates)[size_t(rank)];
    }
    return true;
}

void COVEncodecContext::qualityFollowsBitrate()
{
    const int used = getUsedBitrateIndex();
    const int n = static_cast<int>(m_bitrates.size());
    if (used < 0 || n < 2)
        return;
    const std::vector<int> order = rankOrder(m_bitrates);
    const int rank = static_cast<int>(std::find(order.begin(), order.end(), used) - order.begin());
    m_quality = (rank * 4 + (n - 1) / 2) / (n - 1);
}
