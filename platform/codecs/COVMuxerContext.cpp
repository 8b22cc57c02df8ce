/*
 * Keeps the encoder choices of one output container: a list of video and a list of audio encoders,
 * plus the default and used index into each. The lists own their encoders: a context is taken over
 * when an add call accepts it and deleted when the lists are cleared, on assignment or
 * destruction. Indexes are stored unchecked and tested against the list when read, so callers get
 * -1 for one that fits no encoder.
 */
#include "OVCodecs/COVMuxerContext.h"

#include "OVCodecs/OVCodecTable.h"

#include <algorithm>

namespace {

int validIndex(const std::vector<COVEncodecContext*>& list, int i)
{
    return i >= 0 && static_cast<size_t>(i) < list.size() ? i : -1;
}

bool holds(const std::vector<COVEncodecContext*>& list, const COVEncodecContext* c)
{
    // Compares addresses, so two contexts with equal settings still count as different entries.
    return std::find(list.begin(), list.end(), c) != list.end();
}

} // namespace

COVMuxerContext::COVMuxerContext(int muxerId, unsigned profileId, unsigned formatId)
    : m_muxerId(muxerId)
    , m_profileId(profileId)
    , m_formatId(formatId)
{
}

COVMuxerContext::COVMuxerContext(const COVMuxerContext& other)
    : COVObject(other)
    , m_muxerId(other.m_muxerId)
    , m_profileId(other.m_profileId)
    , m_formatId(other.m_formatId)
{
    copyFrom(other);
}

COVMuxerContext& COVMuxerContext::operator=(const COVMuxerContext& other)
{
    // Without this test, self-assignment would delete the encoders it is about to copy.
    if (this != &other) {
        clearEncoders();
        m_muxerId = other.m_muxerId;
        m_profileId = other.m_profileId;
        m_formatId = other.m_formatId;
        copyFrom(other);
    }
    return *this;
}

COVObject& COVMuxerContext::operator=(const COVObject& other)
{
    // The pointer form of the cast gives null for another kind of object, which leaves this one
    // unchanged.
    if (auto* o = dynamic_cast<const COVMuxerContext*>(&other))
        *this = *o;
    return *this;
}

COVMuxerContext::~COVMuxerContext() { clearEncoders(); }

// Appends to the lists, so they must be empty on entry. Each encoder is cloned, as a shared
// pointer would be deleted twice, and list order is kept so that the copied indexes select the
// matching clones.
void COVMuxerContext::copyFrom(const COVMuxerContext& other)
{
    m_desci = other.m_desci;
    m_longName = other.m_longName;
    m_desciLangId = other.m_desciLangId;
    m_longNameLangId = other.m_longNameLangId;
    for (const COVEncodecContext* c : other.m_video)
        addVideoEncodeContext(new COVEncodecContext(*c));
    for (const COVEncodecContext* c : other.m_audio)
        addAudioEncodeContext(new COVEncodecContext(*c));
    m_defaultVideo = other.m_defaultVideo;
    m_defaultAudio = other.m_defaultAudio;
    m_usedVideo = other.m_usedVideo;
    m_usedAudio = other.m_usedAudio;
}

void COVMuxerContext::clearEncoders()
{
    for (COVEncodecContext* c : m_video)
        delete c;
    for (COVEncodecContext* c : m_audio)
        delete c;
    m_video.clear();
    m_audio.clear();
}

const char* COVMuxerContext::getMuxerName() const { return OVGetMuxerName(m_muxerId); }

const char* COVMuxerContext::getMuxerExtension() const
{
    const OVMuxerInfo* info = OVFindMuxerInfo(m_muxerId);
    return info ? info->extension : "";
}

bool COVMuxerContext::isSupported() const { return OVIsMuxerSupported(m_muxerId); }

void COVMuxerContext::setDesci(const char* text) { m_desci = text ? text : ""; }
void COVMuxerContext::setLongName(const char* text) { m_longName = text ? text : ""; }

// True means this object owns the context, including when it was already listed. On false,
// ownership stays with the caller.
bool COVMuxerContext::addVideoEncodeContext(COVEncodecContext* context)
{
    if (!context)
        return false;
    // Callers hand back a context they got from this list after changing it.
    if (holds(m_video, context))
        return true;
    // A context in both lists would be deleted twice by clearEncoders.
    if (holds(m_audio, context))
        return false;
    context->setOwner(this);
    m_video.push_back(context);
    return true;
}

bool COVMuxerContext::addAudioEncodeContext(COVEncodecContext* context)
{
    if (!context)
        return false;
    if (holds(m_audio, context))
        return true;
    if (holds(m_video, context))
        return false;
    context->setOwner(this);
    m_audio.push_back(context);
    return true;
}

COVEncodecContext* COVMuxerContext::getVideoCodec(int i) const
{
    return validIndex(m_video, i) >= 0 ? m_video[size_t(i)] : nullptr;
}

COVEncodecContext* COVMuxerContext::getAudioCodec(int i) const
{
    return validIndex(m_audio, i) >= 0 ? m_audio[size_t(i)] : nullptr;
}

// Setting the default also resets the used index. It may come before the encoders are added: with
// two in the list, 2 reads back as -1, and as 2 once a third is added.
void COVMuxerContext::setDefaultVideoEncodec(int i) { m_defaultVideo = m_usedVideo = i; }
void COVMuxerContext::setDefaultAudioEncodec(int i) { m_defaultAudio = m_usedAudio = i; }
int COVMuxerContext::getDefaultVideoEncodecIndex() const { return validIndex(m_video, m_defaultVideo); }
int COVMuxerContext::getDefaultAudioEncodecIndex() const { return validIndex(m_audio, m_defaultAudio); }
int COVMuxerContext::getUsedVideoCodecIndex() const { return validIndex(m_video, m_usedVideo); }
int COVMuxerContext::getUsedAudioCodecIndex() const { return validIndex(m_audio, m_usedAudio); }
