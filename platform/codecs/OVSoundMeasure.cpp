#include "OVCodecs/OVSoundMeasure.h"

#include "OVAVUtil.h"

#include "OVCoreLib/COVObject.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>
#include <mutex>
#include <set>
#include <thread>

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

// Reads every packet once and takes the sound's span from their times, less
// the encoder delay and padding the file declares (a LAME/Xing header, an
// edit list, Opus pre-skip all reach the packets as skip side data).
OVSoundMeasure measure(const std::string& path, const std::atomic<bool>* stop)
{
    AVFormatContext* fmt = nullptr;
    std::string why;
    if (openFormat(path, &fmt, &why) != 0)
        return refused(why);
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
    while (packet && broken.empty() && av_read_frame(fmt, packet) >= 0) {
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
    avformat_close_input(&fmt);
    if (!broken.empty())
        return refused(broken);
    result.valid = true;
    return result;
}

// ---- kept results and the measuring thread -----------------------------------

struct FileStamp {
    int64_t size = -1;
    int64_t changed = 0;
};

bool stampOf(const std::string& path, FileStamp* out)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    out->size = static_cast<int64_t>(info.st_size);
    out->changed = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

struct Kept {
    FileStamp stamp;
    OVSoundMeasure result;
    uint64_t used = 0; // when last asked for, in asks since the start
};

// ---- the store on disk ----------------------------------------------------------
//
// A text header, then one record per file:
//   <size> <changed> <valid> <streams> {<index> <ticks>} <why bytes> <path bytes>\n<why><path>\n
// Every number is checked when read; any fault makes the whole store ignored.

constexpr const char* kStoreHeader = "zido sound measures 1\n";
constexpr size_t kMaxKept = 20000;           // a large music library; beyond it the least used go
constexpr size_t kMaxStoreBytes = 64 << 20;  // far above kMaxKept records
constexpr size_t kMaxPathBytes = 4096, kMaxWhyBytes = 1024;
constexpr int64_t kMaxStreams = 64;

std::string storeText(const std::map<std::string, Kept>& kept)
{
    std::string out = kStoreHeader;
    char number[64];
    for (const auto& [path, k] : kept) {
        if (path.size() > kMaxPathBytes || k.result.lengths.size() > static_cast<size_t>(kMaxStreams))
            continue;
        const std::string why = k.result.why.substr(0, kMaxWhyBytes);
        std::snprintf(number, sizeof number, "%lld %lld %d %zu", static_cast<long long>(k.stamp.size),
                      static_cast<long long>(k.stamp.changed), k.result.valid ? 1 : 0, k.result.lengths.size());
        out += number;
        for (const auto& [index, ticks] : k.result.lengths) {
            std::snprintf(number, sizeof number, " %d %lld", index, static_cast<long long>(ticks));
            out += number;
        }
        std::snprintf(number, sizeof number, " %zu %zu\n", why.size(), path.size());
        out += number;
        out += why;
        out += path;
        out += '\n';
    }
    return out;
}

// Reads one number of [lo, hi] followed by `end`; false on anything else.
bool readNumber(const std::string& text, size_t* at, int64_t lo, int64_t hi, char end, int64_t* out)
{
    size_t i = *at;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    const size_t first = i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text[i] - '0', &value))
            return false;
    if (i == first || i - first > 19 || i >= text.size() || text[i] != end)
        return false;
    value = negative ? -value : value;
    if (value < lo || value > hi)
        return false;
    *out = value;
    *at = i + 1;
    return true;
}

bool parseStore(const std::string& text, std::map<std::string, Kept>* out)
{
    const size_t headerSize = std::strlen(kStoreHeader);
    if (text.compare(0, headerSize, kStoreHeader) != 0)
        return false;
    size_t at = headerSize;
    while (at < text.size()) {
        if (out->size() >= kMaxKept)
            return false;
        Kept k;
        int64_t valid = 0, streams = 0, whyBytes = 0, pathBytes = 0;
        if (!readNumber(text, &at, 0, INT64_MAX, ' ', &k.stamp.size)
            || !readNumber(text, &at, INT64_MIN, INT64_MAX, ' ', &k.stamp.changed)
            || !readNumber(text, &at, 0, 1, ' ', &valid) || !readNumber(text, &at, 0, kMaxStreams, ' ', &streams))
            return false;
        k.result.valid = valid == 1;
        for (int64_t s = 0; s < streams; ++s) {
            int64_t index = 0, ticks = 0;
            if (!readNumber(text, &at, 0, INT32_MAX, ' ', &index)
                || !readNumber(text, &at, 1, OV_MAX_STORED_TICKS, ' ', &ticks)
                || !k.result.lengths.emplace(static_cast<int>(index), ticks).second)
                return false;
        }
        if (!readNumber(text, &at, 0, kMaxWhyBytes, ' ', &whyBytes)
            || !readNumber(text, &at, 1, kMaxPathBytes, '\n', &pathBytes))
            return false;
        const size_t need = static_cast<size_t>(whyBytes + pathBytes) + 1;
        if (text.size() - at < need || text[at + need - 1] != '\n')
            return false;
        k.result.why = text.substr(at, static_cast<size_t>(whyBytes));
        std::string path = text.substr(at + static_cast<size_t>(whyBytes), static_cast<size_t>(pathBytes));
        at += need;
        if (path.front() != '/' || path.find('\0') != std::string::npos || (!k.result.valid && k.result.why.empty()))
            return false;
        out->emplace(std::move(path), std::move(k));
    }
    return true;
}

bool readWhole(const std::string& file, std::string* text, bool* missing)
{
    *missing = false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) <= kMaxStoreBytes;
    if (ok) {
        text->resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (ok && done < text->size()) {
            const ssize_t n = ::read(fd, text->data() + done, text->size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

// Writes beside the store and renames over it, so a crash leaves the old
// store or the new one, never half of one.
bool writeWhole(const std::string& file, const std::string& text)
{
    const std::string temporary = file + ".new";
    const auto create = [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644); };
    int fd = create();
    // The application's own folder, on a first start.
    if (fd < 0 && errno == ENOENT && file.rfind('/') != std::string::npos && file.rfind('/') > 0
        && ::mkdir(file.substr(0, file.rfind('/')).c_str(), 0755) == 0)
        fd = create();
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

class Store {
public:
    static Store& shared()
    {
        static Store store;
        return store;
    }

    ~Store()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
            m_queue.clear();
        }
        m_stop = true;
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool known(const std::string& path, const FileStamp& stamp, OVSoundMeasure* out)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_kept.find(path);
        if (it == m_kept.end() || it->second.stamp.size != stamp.size || it->second.stamp.changed != stamp.changed) {
            // A copy of a measured file, complete: the same bytes, the same sound.
            const auto copy = m_copies.find(path);
            if (copy == m_copies.end() || copy->second.stamp.size != stamp.size)
                return false;
            m_kept.insert_or_assign(path, Kept{stamp, copy->second.result, ++m_asks});
            m_copies.erase(copy);
            makeRoom();
            it = m_kept.find(path);
            m_dirty = true;
            m_wake.notify_all(); // the store is written once the queue is empty
        }
        it->second.used = ++m_asks;
        if (out)
            *out = it->second.result;
        return true;
    }

    OVSoundMeasure measureNow(const std::string& path, const std::atomic<bool>* stop)
    {
        FileStamp stamp;
        if (!stampOf(path, &stamp))
            return refused("file not found");
        OVSoundMeasure result;
        if (known(path, stamp, &result))
            return result;
        ++m_reads;
        result = measure(path, stop);
        if (stop && stop->load())
            return refused("measure stopped"); // not kept: it was cut short
        FileStamp after;
        // A file that changed while it was read is measured again next time.
        if (stampOf(path, &after) && after.size == stamp.size && after.changed == stamp.changed) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_kept[path] = Kept{stamp, result, ++m_asks};
            makeRoom();
            m_dirty = true;
            if (!m_storeFile.empty())
                startThread(); // it writes the store once its queue is empty
        }
        ++m_generation;
        m_wake.notify_all();
        return result;
    }

    void copying(const std::string& source, const std::string& copy)
    {
        FileStamp stamp;
        OVSoundMeasure result;
        if (copy.empty() || !stampOf(source, &stamp) || !known(source, stamp, &result))
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_copies.size() >= kMaxKept)
            m_copies.clear(); // copies that never came
        m_copies[copy] = Kept{stamp, result, 0};
    }

    void later(const std::string& path)
    {
        FileStamp stamp;
        if (!stampOf(path, &stamp) || known(path, stamp, nullptr))
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping || m_queued.count(path))
            return;
        m_queued.insert(path);
        m_queue.push_back(path);
        startThread();
        m_wake.notify_all();
    }

    void keepIn(const std::string& file)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping)
            return;
        m_storeFile = file;
        m_storeRead = file.empty();
        startThread();
        m_wake.notify_all();
    }

    void forget()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_kept.clear();
        m_dirty = false;
        m_storeRead = m_storeFile.empty();
        m_wake.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_idle.wait(hold, [this] { return idle(); });
    }

    uint64_t generation() const { return m_generation.load(); }
    uint64_t reads() const { return m_reads.load(); }

    void setHeld(bool held)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_held = held;
        }
        m_wake.notify_all();
    }

private:
    // Under m_lock.
    bool storeWork() const { return !m_storeFile.empty() && (!m_storeRead || (m_dirty && m_queue.empty())); }
    bool idle() const { return m_queue.empty() && !m_busy && !storeWork(); }

    void startThread()
    {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }

    // Under m_lock: past the bound, the results asked for least lately go.
    void makeRoom()
    {
        if (m_kept.size() <= kMaxKept)
            return;
        std::vector<uint64_t> uses;
        uses.reserve(m_kept.size());
        for (const auto& [path, k] : m_kept)
            uses.push_back(k.used);
        const size_t drop = m_kept.size() - kMaxKept + kMaxKept / 8;
        std::nth_element(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(drop - 1), uses.end());
        const uint64_t cut = uses[drop - 1];
        std::erase_if(m_kept, [cut](const auto& entry) { return entry.second.used <= cut; });
    }

    // Under m_lock, dropped while it reads the disk.
    void readStore(std::unique_lock<std::mutex>& hold)
    {
        const std::string file = m_storeFile;
        m_busy = true;
        hold.unlock();
        std::string text;
        bool missing = false;
        std::map<std::string, Kept> stored;
        const bool read = readWhole(file, &text, &missing);
        const bool parsed = read && parseStore(text, &stored);
        if (!parsed && !missing)
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: the store of music lengths %s is damaged; the music "
                                                  "is measured again", file.c_str());
        hold.lock();
        m_busy = false;
        if (file != m_storeFile)
            return;
        m_storeRead = true;
        if (!parsed)
            return;
        // Results made meanwhile are newer than the stored ones.
        for (auto& [path, k] : stored)
            m_kept.emplace(path, std::move(k));
        makeRoom();
        ++m_generation;
    }

    void writeStore(std::unique_lock<std::mutex>& hold)
    {
        const std::string file = m_storeFile;
        const std::string text = storeText(m_kept);
        m_dirty = false;
        m_busy = true;
        hold.unlock();
        const bool written = writeWhole(file, text);
        if (!written)
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: the music lengths cannot be kept in %s: %s", file.c_str(),
                                  std::strerror(errno));
        hold.lock();
        m_busy = false;
    }

    void run()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stopping || storeWork() || (!m_queue.empty() && !m_held); });
            if (m_stopping)
                return;
            if (!m_storeFile.empty() && !m_storeRead) {
                readStore(hold);
            } else if (!m_queue.empty()) {
                const std::string path = m_queue.front();
                m_queue.pop_front();
                m_busy = true;
                hold.unlock();
                const OVSoundMeasure result = measureNow(path, &m_stop);
                if (!result.valid && !m_stop)
                    COVObject::LogMessage(OV_LOG_ERROR, "OVCodecs: the music %s cannot be used: %s", path.c_str(),
                                          result.why.c_str());
                hold.lock();
                m_queued.erase(path);
                m_busy = false;
            } else {
                writeStore(hold);
            }
            if (idle())
                m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::map<std::string, Kept> m_kept;
    std::map<std::string, Kept> m_copies; // copies being made, with their source's stamp and result
    uint64_t m_asks = 0;
    std::deque<std::string> m_queue;
    std::set<std::string> m_queued;
    std::string m_storeFile;
    bool m_storeRead = true;
    bool m_dirty = false;
    bool m_busy = false;
    bool m_held = false;
    bool m_stopping = false;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_generation{0};
    std::atomic<uint64_t> m_reads{0};
    std::condition_variable m_wake, m_idle;
    std::thread m_thread;
};

} // namespace

OVSoundMeasure OVMeasureSound(const char* path)
{
    return Store::shared().measureNow(path ? path : "", nullptr);
}

OVSoundMeasure OVMeasureSound(const char* path, const std::atomic<bool>* stop)
{
    return Store::shared().measureNow(path ? path : "", stop);
}

bool OVKnownSound(const char* path, OVSoundMeasure* out)
{
    FileStamp stamp;
    return stampOf(path ? path : "", &stamp) && Store::shared().known(path, stamp, out);
}

bool OVKnownSound(const char* path, int64_t size, int64_t changed, OVSoundMeasure* out)
{
    return path && Store::shared().known(path, FileStamp{size, changed}, out);
}

void OVSoundMeasureOfCopy(const char* source, const char* copy)
{
    Store::shared().copying(source ? source : "", copy ? copy : "");
}

void OVMeasureSoundLater(const char* path)
{
    Store::shared().later(path ? path : "");
}

void OVKeepSoundMeasuresIn(const char* file)
{
    Store::shared().keepIn(file ? file : "");
}

void OVWaitForSoundMeasures()
{
    Store::shared().waitIdle();
}

void OVForgetSoundMeasures()
{
    Store::shared().forget();
}

uint64_t OVSoundMeasureReads()
{
    return Store::shared().reads();
}

void OVHoldSoundMeasures(bool hold)
{
    Store::shared().setHeld(hold);
}

uint64_t OVSoundMeasureGeneration()
{
    return Store::shared().generation();
}
