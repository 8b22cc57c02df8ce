#pragma once
// One output format: a container (OVMuxerID) with the video and audio
// encoders it offers, which of them are the defaults and which are used.
//
// The context owns its encoder contexts: they are deleted with it. The copy
// constructor deep-copies them, so a caller that wants to change settings
// works on its own copy and the catalogue's context stays as it was.
// Adding an encoder context the context already holds changes nothing (it
// is never held twice). A used index outside its list means "none": the
// getters then answer -1 or null.
//
// Not thread-safe: filled once, then read (a converter only reads it).
#include "COVEncodecContext.h"
#include "OVCoreLib/COVObject.h"

#include <string>
#include <vector>

class OVCODECS_EXPORT COVMuxerContext : public COVObject {
public:
    COVMuxerContext(int muxerId, unsigned profileId = 0, unsigned formatId = 0);
    COVMuxerContext(const COVMuxerContext& other);
    COVMuxerContext& operator=(const COVMuxerContext& other);
    COVObject& operator=(const COVObject& other) override;
    ~COVMuxerContext() override;

    int getMuxerID() const { return m_muxerId; }
    unsigned getProfileID() const { return m_profileId; }
    unsigned getFormatID() const { return m_formatId; }
    // FFmpeg muxer name; null for an unknown id.
    const char* getMuxerName() const;
    // File name extension with its dot (".mp4"); "" for an unknown id.
    const char* getMuxerExtension() const;
    // True when the id is known and this FFmpeg has its muxer.
    bool isSupported() const;

    void setDesci(const char* text);
    const char* getDesci() const { return m_desci.c_str(); }
    void setLongName(const char* text);
    const char* getLongName() const { return m_longName.c_str(); }
    void setDesciLangID(unsigned id) { m_desciLangId = id; }
    unsigned getDesciLangID() const { return m_desciLangId; }
    void setLongNameLangID(unsigned id) { m_longNameLangId = id; }
    unsigned getLongNameLangID() const { return m_longNameLangId; }

    // Takes ownership; false for null. Already held: true, nothing changes.
    bool addVideoEncodeContext(COVEncodecContext* context);
    bool addAudioEncodeContext(COVEncodecContext* context);

    int getSupportVideoCodecCount() const { return static_cast<int>(m_video.size()); }
    int getSupportAudioCodecCount() const { return static_cast<int>(m_audio.size()); }
    // Lent; null outside the list.
    COVEncodecContext* getVideoCodec(int i) const;
    COVEncodecContext* getAudioCodec(int i) const;

    // Default sets both default and used index (-1: none).
    void setDefaultVideoEncodec(int i);
    void setDefaultAudioEncodec(int i);
    int getDefaultVideoEncodecIndex() const;
    int getDefaultAudioEncodecIndex() const;
    void setUsedVideoCodec(int i) { m_usedVideo = i; }
    void setUsedAudioCodec(int i) { m_usedAudio = i; }
    int getUsedVideoCodecIndex() const;
    int getUsedAudioCodecIndex() const;
    COVEncodecContext* getUsedVideoCodec() const { return getVideoCodec(getUsedVideoCodecIndex()); }
    COVEncodecContext* getUsedAudioCodec() const { return getAudioCodec(getUsedAudioCodecIndex()); }

private:
    void copyFrom(const COVMuxerContext& other);
    void clearEncoders();

    int m_muxerId;
    unsigned m_profileId;
    unsigned m_formatId;
    std::string m_desci;
    std::string m_longName;
    unsigned m_desciLangId = 0;
    unsigned m_longNameLangId = 0;
    std::vector<COVEncodecContext*> m_video;
    std::vector<COVEncodecContext*> m_audio;
    int m_defaultVideo = -1;
    int m_defaultAudio = -1;
    int m_usedVideo = -1;
    int m_usedAudio = -1;
};
