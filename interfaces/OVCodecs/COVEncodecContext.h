#pragma once
// One encoder of an output format: which FFmpeg encoder (through OVCodecID)
// and the settings it supports, its defaults and the ones chosen for a run.
//
// Lists: resolutions and frame rates (OVRational), bitrates, sample rates and
// channel layouts (OVElement), sample formats (OVSampleFormat). Records are
// copied in. Each list has a default index and a used index; setDefault*
// sets both, setUsed* only the used one. An index outside its list means
// "none": the getters then answer -1 or null, never an entry past the end.
//
// Quality is a step 0 (lowest) to 4 (highest) coupled with the used bitrate:
// the bitrates are ranked by value and the steps spread evenly over them, so
// setting a step selects the bitrate of that rank and selecting a bitrate
// moves the step. With no bitrate list the step stands alone (the converter
// turns it into a quantiser), default 2.
//
// Not thread-safe; a context is filled once and then read, or changed on a
// copy (the muxer context's copy constructor copies its encoders).
#include "OVCodecTypes.h"
#include "OVCoreLib/COVObject.h"

#include <string>
#include <vector>

class COVMuxerContext;

class OVCODECS_EXPORT COVEncodecContext : public COVObject {
public:
    // owner: the muxer context that will hold it, or null; informative only.
    explicit COVEncodecContext(int codecId, COVMuxerContext* owner = nullptr);
    // Copies every setting; the copy has no owner until a muxer context adds it.
    COVEncodecContext(const COVEncodecContext& other);
    COVEncodecContext& operator=(const COVEncodecContext& other);
    COVObject& operator=(const COVObject& other) override;
    ~COVEncodecContext() override;

    int getCodecID() const { return m_codecId; }
    OVMediaKind getCodecKind() const;
    // FFmpeg encoder name; null for an unknown id.
    const char* getEncoderName() const;
    // True when the id is known and this FFmpeg has its encoder.
    bool isSupported() const;
    void setCodecLongName(const char* name);
    // Display name: the long name given, else the table's name, else "".
    const char* getCodecName() const;
    COVMuxerContext* getOwner() const { return m_owner; }
    void setOwner(COVMuxerContext* owner) { m_owner = owner; }

    // Resolutions (first = width, second = height; 0 x 0 = as the source).
    void addSupportResolution(const OVRational& r);
    int getSupportResolutionCount() const;
    const OVRational* getSupportResolution(int i) const;
    const char* getResolutionName(int i) const;
    void setDefaultResolution(int i);
    int getDefaultResolutionIndex() const;
    void setUsedResolution(int i);
    int getUsedResolutionIndex() const;
    const OVRational* getUsedResolution() const;

    // Frame rates (first / second frames per second).
    void addSupportFramerate(const OVRational& r);
    int getSupportFramerateCount() const;
    const OVRational* getSupportFramerate(int i) const;
    const char* getFramerateName(int i) const;
    void setDefaultFramerate(int i);
    int getDefaultFramerateIndex() const;
    void setUsedFramerate(int i);
    int getUsedFramerateIndex() const;
    const OVRational* getUsedFramerate() const;

    // Bitrates in bits per second; the used one is coupled with quality.
    void addSupportBitrate(const OVElement& e);
    int getSupportBitrateCount() const;
    const OVElement* getSupportBitrate(int i) const;
    const char* getBitrateName(int i) const;
    void setDefaultBitrate(int i);
    int getDefaultBitrateIndex() const;
    void setUsedBitrate(int i);
    int getUsedBitrateIndex() const;
    const OVElement* getUsedBitrate() const;

    // Sample rates in Hz.
    void addSupportSamplerate(const OVElement& e);
    int getSupportSamplerateCount() const;
    const OVElement* getSupportSamplerate(int i) const;
    const char* getSamplerateName(int i) const;
    void setDefaultSamplerate(int i);
    int getDefaultSamplerateIndex() const;
    void setUsedSamplerate(int i);
    int getUsedSamplerateIndex() const;
    const OVElement* getUsedSamplerate() const;

    // Channel layouts as channel counts 1 to 6.
    void addSupportChannel(const OVElement& e);
    int getSupportChannelCount() const;
    const OVElement* getSupportChannel(int i) const;
    const char* getChannelName(int i) const;
    void setDefaultChannel(int i);
    int getDefaultChannelIndex() const;
    void setUsedChannel(int i);
    int getUsedChannelIndex() const;
    const OVElement* getUsedChannel() const;

    // Sample formats (OVSampleFormat: 1 16-bit, 0 8-bit); -1 when none.
    void addSupportSampleFormat(int sampleFormat);
    int getSupportSampleFormatCount() const;
    int getSupportSampleFormat(int i) const;
    void setDefaultSampleFormat(int i);
    int getDefaultSampleFormatIndex() const;
    void setUsedSampleFormat(int i);
    int getUsedSampleFormatIndex() const;
    int getUsedSampleFormat() const;

    void setInterlaceEncoded(bool on) { m_interlaced = on; }
    bool getInterlaceEncoded() const { return m_interlaced; }
    void setTwoPassEncoded(bool on) { m_twoPass = on; }
    bool getTwoPassEncoded() const { return m_twoPass; }
    // Encoder profile and level as FFmpeg numbers them (AVCodecContext profile
    // and level: H.264 66 baseline, 77 main, 100 high; level 31 = 3.1);
    // 0 leaves the choice to the encoder.
    void setEncodedProfile(int profile) { m_profile = profile; }
    int getEncodedProfile() const { return m_profile; }
    void setEncodedLevel(int level) { m_level = level; }
    int getEncodedLevel() const { return m_level; }

    // The shape the pictures are shown at (first:second, 4:3 or 16:9), which a
    // TV format fixes whatever its size; 0:0 (the default) keeps the source
    // pictures' own shape.
    void setDisplayAspect(int width, int height);
    int getDisplayAspectWidth() const { return m_displayAspect[0]; }
    int getDisplayAspectHeight() const { return m_displayAspect[1]; }

    // 0..4; false (nothing changes) outside that range.
    bool setCodecQuality(int quality);
    int getCodecQuality() const { return m_quality; }

private:
    struct IndexPair {
        int def = -1;
        int used = -1;
    };
    void qualityFollowsBitrate();

    int m_codecId;
    COVMuxerContext* m_owner;
    std::string m_longName;
    std::vector<OVRational> m_resolutions;
    std::vector<OVRational> m_framerates;
    std::vector<OVElement> m_bitrates;
    std::vector<OVElement> m_samplerates;
    std::vector<OVElement> m_channels;
    std::vector<int> m_sampleFormats;
    IndexPair m_resolution, m_framerate, m_bitrate, m_samplerate, m_channel, m_sampleFormat;
    bool m_interlaced = false;
    bool m_twoPass = false;
    int m_profile = 0;
    int m_level = 0;
    int m_displayAspect[2] = {0, 0};
    int m_quality = 2;
};
