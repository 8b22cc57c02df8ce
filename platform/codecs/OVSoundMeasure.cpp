#include "OVCodecs/OVSoundMeasure.h"

#include "MediaFileCache.h"
#include "OVAVUtil.h"

#include "OVCoreLib/COVObject.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}


#include <algorithm>
#include <atomic>
#include <cstring>

using namespace ovav;

namespace {

constexpr AVRational kTicks = {1, static_cast<int>(OV_TICKS_PER_SECOND)};

// Where the sound of one stream starts and ends, from its packets, in the
// stream's time base.
struct SoundSpan {
    int64_t first = AV_NOPTS_VALUE; // time of the first sample heard (after the encoder delay)
    int64_t end = AV_NOPTS_VALUE;   // time after the last packet
    int64_t summed = 0;             // packet durations, for packets without time stamps
    int64_t padding = 0;            // samples the file marks as padding at the end
    int64_t skipped = 0;            // samples the file marks to be skipped (encoder delay)
    int64_t samples = 0;            // decoded samples of the packets, where the codec tells them
    bool counted = true;            // every packet's samples are known
    int64_t packets = 0;
    bool stamped = true;
};

bool addChecked(int64_t a, int64_t b, int64_t* sum) { return !__builtin_add_overflow(a, b, sum); }

// Ticks of a count in the stream's time base; false when it overflows or
// passes the bound.
bool boundedTicks(int64_t count, AVRational base, OVTicks* out)
{
    if (count < 0 || base.num <= 0 || base.den <= 0)
        return false;
    const int64_t t = av_rescale_q(count, base, kTicks); // INT64_MIN when it does not fit
    if (t < 0 || t > OV_MAX_STORED_TICKS)
        return false;
    *out = t;
    return true;
}

OVSoundMeasure refused(std::string why)
{
    OVSoundMeasure m;
    m.why = std::move(why);
    return m;
}

// The next packet, or why there is none; a test may make the reads fail (OVReadFault.h).
int readPacket(const std::string& path, AVFormatContext* fmt, AVPacket* packet)
{
    if (const int fault = injectedReadFault(path, fmt->pb ? avio_tell(fmt->pb) : 0))
        return fault;
    return av_read_frame(fmt, packet);
}

// The system's failure that ended the reads, or 0 when the file ended them:
// its end, or a demuxer's verdict on its bytes, which a read again gives
// alike. A demuxer may answer a failure its reader met as the end: the
// reader keeps it.
int readFailure(int rc, const AVFormatContext* fmt)
{
    constexpr int kLargestErrno = 4095; // FFmpeg's own codes lie far below -kLargestErrno
    if (rc < 0 && rc != AVERROR_EOF && rc >= -kLargestErrno)
        return rc;
    return fmt->pb && fmt->pb->error < 0 ? fmt->pb->error : 0;
}

} // namespace

// Reads every packet once and takes the sound's span from their times, less
// the encoder delay and padding the file declares (a LAME/Xing header, an
// edit list, Opus pre-skip all reach the packets as skip side data). A change
// to what it answers bumps ovmeasure::kVersion.
OVSoundMeasure ovmeasure::measure(const std::string& path, const std::atomic<bool>* stop)
{
    AVFormatContext* fmt = nullptr;
    std::string why;
    int openFailure = 0;
    if (openFormat(path, &fmt, &why, &openFailure) != 0) {
        OVSoundMeasure failed = refused(why);
        failed.readFailed = openFailure != 0; // no verdict on the file: it is measured again
        return failed;
    }
    // What the file says of itself was read up to a failure.
    if (openFailure) {
        closeFormat(&fmt);
        OVSoundMeasure failed = refused("could not be read: " + avError(openFailure));
        failed.readFailed = true;
        return failed;
    }
    std::map<int, SoundSpan> spans;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const bool audio = fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        fmt->streams[i]->discard = audio ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        if (audio)
            spans[static_cast<int>(i)];
    }
    // Ogg's end granule already stops the last packet where the sound ends;
    // the padding it reports as well is the same samples, not more.
    const bool paddingInTimes = std::strcmp(fmt->iformat->name, "ogg") == 0;
    std::string broken;
    AVPacket* packet = av_packet_alloc();
    int rc = 0;
    while (packet && broken.empty() && (rc = readPacket(path, fmt, packet)) >= 0) {
        auto it = spans.find(packet->stream_index);
        if (it != spans.end()) {
            SoundSpan& s = it->second;
            const AVStream* st = fmt->streams[packet->stream_index];
            const int64_t duration = std::max<int64_t>(packet->duration, 0);
            int64_t skip = 0;
            size_t size = 0;
            if (const uint8_t* side = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
                side && size >= 8) {
                skip = AV_RL32(side);
                s.skipped += skip;
                if (!paddingInTimes && !addChecked(s.padding, AV_RL32(side + 4), &s.padding))
                    broken = "its padding overflows";
            }
            const int rate = st->codecpar->sample_rate;
            const int frameSamples = av_get_audio_frame_duration2(st->codecpar, packet->size);
            ++s.packets;
            if (frameSamples > 0)
                s.samples += frameSamples;
            else
                s.counted = false;
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            int64_t heard = 0, end = 0;
            if (!addChecked(s.summed, duration, &s.summed)) {
                broken = "its packet durations overflow";
            } else if (pts == AV_NOPTS_VALUE && s.end != AV_NOPTS_VALUE) {
                // Unstamped inside a stamped stream (a parser that lost its
                // count in a damaged span): it follows on, as it decodes.
                if (!addChecked(s.end, duration, &s.end))
                    broken = "its packet times overflow";
            } else if (pts == AV_NOPTS_VALUE) {
                s.stamped = false;
            } else if (!addChecked(pts, rate > 0 ? av_rescale_q(skip, AVRational{1, rate}, st->time_base) : 0, &heard)
                       || !addChecked(pts, duration, &end)) {
                broken = "its packet times overflow";
            } else {
                s.first = s.first == AV_NOPTS_VALUE ? heard : std::min(s.first, heard);
                s.end = s.end == AV_NOPTS_VALUE ? end : std::max(s.end, end);
            }
        }
        av_packet_unref(packet);
        if (stop && stop->load())
            broken = "measure stopped";
    }
    av_packet_free(&packet);
    // Sound up to a failed read is not the file's: nothing is measured.
    if (const int failure = broken.empty() ? readFailure(rc, fmt) : 0) {
        closeFormat(&fmt);
        OVSoundMeasure failed = refused("reading it failed: " + avError(failure));
        failed.readFailed = true;
        return failed;
    }
    OVSoundMeasure result;
    for (const auto& [index, s] : spans) {
        if (!broken.empty())
            break;
        const AVStream* st = fmt->streams[index];
        int64_t span = s.summed;
        if (s.stamped && s.first != AV_NOPTS_VALUE) {
            // Pre-roll packets before the stream's start (Vorbis) are not heard.
            const int64_t start = st->start_time != AV_NOPTS_VALUE ? std::max(s.first, st->start_time) : s.first;
            if (__builtin_sub_overflow(s.end, start, &span)) {
                broken = "its packet times overflow";
                break;
            }
        }
        OVTicks ticks = 0;
        if (!boundedTicks(std::max<int64_t>(span, 0), st->time_base, &ticks)) {
            broken = "its times span more than 100 hours";
            break;
        }
        // A time base that cannot name every sample (AC-3 at 90 kHz) loses a
        // part of a sample per packet; where the codec tells each packet's
        // samples and the two differ by no more than that rounding, the
        // samples are the length.
        const int rate = st->codecpar->sample_rate;
        const AVRational base = st->time_base;
        if (s.counted && s.samples > 0 && s.skipped == 0 && s.padding == 0 && rate > 0
            && (base.num != 1 || base.den % rate != 0)) {
            OVTicks counted = 0, unit = 0;
            if (boundedTicks(s.samples, AVRational{1, rate}, &counted)
                && boundedTicks(std::min<int64_t>(s.packets, INT32_MAX), base, &unit)
                && std::abs(counted - ticks) <= unit + 1)
                ticks = counted;
        }
        if (st->codecpar->sample_rate > 0) {
            const int64_t pad =
                av_rescale(s.padding + leadInSamples(fmt, st), OV_TICKS_PER_SECOND, st->codecpar->sample_rate);
            ticks = pad < 0 || pad >= ticks ? 0 : ticks - pad; // INT64_MIN: more padding than any sound
        }
        if (ticks > 0)
            result.lengths[index] = ticks;
    }
    closeFormat(&fmt);
    if (!broken.empty())
        return refused(broken);
    result.valid = true;
    return result;
}

OVSoundMeasure OVMeasureSound(const char* path)
{
    return ovcache::measureNow(path ? path : "", nullptr);
}

OVSoundMeasure OVMeasureSound(const char* path, const std::atomic<bool>* stop)
{
    return ovcache::measureNow(path ? path : "", stop);
}

bool OVKnownSound(const char* path, OVSoundMeasure* out)
{
    OVFileStamp stamp;
    return path && OVFileStampOf(path, &stamp) && ovcache::knownSound(path, stamp, out);
}

bool OVKnownSound(const char* path, const OVFileStamp& stamp, OVSoundMeasure* out)
{
    return path && stamp.known() && ovcache::knownSound(path, stamp, out);
}

void OVSoundMeasureOfCopy(const char* source, const char* copy)
{
    ovcache::copying(source ? source : "", copy ? copy : "");
}

void OVMeasureSoundLater(const char* path)
{
    ovcache::measureLater(path ? path : "");
}

void OVKeepSoundMeasuresIn(const char* file)
{
    ovcache::keepMeasuresIn(file ? file : "");
}

void OVWaitForSoundMeasures()
{
    ovcache::waitForMeasures();
}

void OVForgetSoundMeasures()
{
    ovcache::forgetMeasures();
}

uint64_t OVSoundMeasureReads()
{
    return ovcache::measureReads();
}

void OVHoldSoundMeasures(bool hold)
{
    ovcache::holdMeasures(hold);
}

uint64_t OVSoundMeasureGeneration()
{
    return ovcache::measureGeneration();
}
