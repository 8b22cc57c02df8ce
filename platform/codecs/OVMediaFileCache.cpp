#include "MediaFileCache.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVObject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using ovcache::Head;

constexpr size_t kMaxKept = 20000;   // files: a large music library; beyond it the least used go
constexpr size_t kMaxHeads = 1024;   // heads hold a description of every stream: fewer of them
constexpr size_t kMaxStoreBytes = 64 << 20; // far above kMaxKept records
constexpr size_t kMaxPathBytes = 4096;
constexpr int64_t kMaxStreams = 64;
// Below the lowest rate any music is coded at, container included: a
// stored sound its file's bytes cannot hold at this rate is not believed.
constexpr double kLowestBitsPerSecond = 500;

OVSoundMeasure refused(std::string why)
{
    OVSoundMeasure m;
    m.why = std::move(why);
    return m;
}

// Whether a measure read from the store can be the sound of the file as
// its head describes it now: no stream the file lacks, none longer than its
// bytes can carry, none far off the length the container states (a cut
// download states twice its sound; a bit-rate estimate may be off several
// times either way). A measure made by this process is never held to this.
bool agrees(const OVSoundMeasure& m, const Head& head, int64_t size, std::string* why)
{
    for (const auto& [index, said] : head.said) {
        if (said > OV_TICKS_PER_SECOND && !m.lengths.count(index)) {
            *why = "has no sound for a stream the file says lasts " + std::to_string(said / 10000) + " ms";
            return false;
        }
    }
    for (const auto& [index, ticks] : m.lengths) {
        const auto said = head.said.find(index);
        const std::string length = std::to_string(ticks / 10000) + " ms";
        if (said == head.said.end()) {
            *why = "names a stream the file does not have";
            return false;
        }
        if (static_cast<double>(ticks) / OV_TICKS_PER_SECOND > static_cast<double>(size) * 8 / kLowestBitsPerSecond + 1) {
            *why = "says " + length + ", more than its " + std::to_string(size) + " bytes hold";
            return false;
        }
        const OVTicks stated = said->second;
        if (stated <= 0)
            continue;
        const std::string versus = length + " where the file says " + std::to_string(stated / 10000) + " ms";
        if (ticks < stated / 20 || (!head.guessed && ticks > 2 * stated + 2 * OV_TICKS_PER_SECOND)) {
            *why = "says " + versus;
            return false;
        }
    }
    return true;
}

// ---- the store on disk ----------------------------------------------------------
//
// A header naming its layout and the version of the measure, then one
// record per file measured:
//   <device> <inode> <size> <modified> <changed> <streams> {<index> <ticks>} <path bytes>\n<path>\n
// Every number is checked when read; any fault makes the whole store
// ignored, and a store of another version is ignored whole as well (its
// lengths may be those of another measure). Only valid measures are kept:
// a file the measure refused is measured again at the next start.

constexpr const char* kStoreKind = "zido sound measures ";
constexpr int kStoreLayout = 2;

std::string storeHeader()
{
    return kStoreKind + std::to_string(kStoreLayout) + " " + std::to_string(ovmeasure::kVersion) + "\n";
}

struct Stored {
    OVFileStamp stamp;
    std::map<int, OVTicks> lengths;
};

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

bool readUnsigned(const std::string& text, size_t* at, char end, uint64_t* out)
{
    size_t i = *at;
    const size_t first = i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, unsigned(text[i] - '0'), &value))
            return false;
    if (i == first || i - first > 20 || i >= text.size() || text[i] != end)
        return false;
    *out = value;
    *at = i + 1;
    return true;
}

enum class Parsed { ok, otherVersion, damaged };

Parsed parseStore(const std::string& text, std::map<std::string, Stored>* out)
{
    const std::string header = storeHeader();
    if (text.compare(0, header.size(), header) != 0) {
        const size_t kind = std::strlen(kStoreKind);
        return text.compare(0, kind, kStoreKind) == 0 && text.find('\n') != std::string::npos ? Parsed::otherVersion
                                                                                                : Parsed::damaged;
    }
    size_t at = header.size();
    while (at < text.size()) {
        if (out->size() >= kMaxKept)
            return Parsed::damaged;
        Stored s;
        int64_t streams = 0, pathBytes = 0;
        if (!readUnsigned(text, &at, ' ', &s.stamp.device) || !readUnsigned(text, &at, ' ', &s.stamp.inode)
            || !readNumber(text, &at, 0, INT64_MAX, ' ', &s.stamp.size)
            || !readNumber(text, &at, INT64_MIN, INT64_MAX, ' ', &s.stamp.modified)
            || !readNumber(text, &at, INT64_MIN, INT64_MAX, ' ', &s.stamp.changed)
            || !readNumber(text, &at, 0, kMaxStreams, ' ', &streams))
            return Parsed::damaged;
        for (int64_t k = 0; k < streams; ++k) {
            int64_t index = 0, ticks = 0;
            if (!readNumber(text, &at, 0, INT32_MAX, ' ', &index)
                || !readNumber(text, &at, 1, OV_MAX_STORED_TICKS, ' ', &ticks)
                || !s.lengths.emplace(static_cast<int>(index), ticks).second)
                return Parsed::damaged;
        }
        if (!readNumber(text, &at, 1, kMaxPathBytes, '\n', &pathBytes))
            return Parsed::damaged;
        const size_t need = static_cast<size_t>(pathBytes) + 1;
        if (text.size() - at < need || text[at + need - 1] != '\n')
            return Parsed::damaged;
        std::string path = text.substr(at, static_cast<size_t>(pathBytes));
        at += need;
        if (path.front() != '/' || path.find('\0') != std::string::npos)
            return Parsed::damaged;
        out->emplace(std::move(path), std::move(s));
    }
    return Parsed::ok;
}

// The store, read only from a regular file: opened without blocking (a FIFO
// or a device at its place would hold the worker for good) and checked
// before a byte is read.
bool readStoreFile(const std::string& file, std::string* text, bool* missing)
{
    *missing = false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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

// ---- the cache -----------------------------------------------------------------

struct Entry {
    OVFileStamp stamp;
    std::optional<Head> head;
    std::optional<OVSoundMeasure> sound;
    bool checked = true; // false: a measure from the store not yet held against the file's head
    uint64_t used = 0;   // when last asked for, in asks since the start
};

class Cache;

// Stops and joins the worker at exit, before the libraries it calls go.
struct StopAtExit {
    ~StopAtExit();
};

class Cache {
public:
    // Never destroyed: whatever order a program's statics go in at exit, a
    // thread still calling in finds it whole. Its worker is joined at exit.
    static Cache& shared()
    {
        static Cache* const cache = new Cache;
        return *cache;
    }

    // ---- heads ----

    void keepHead(const std::string& path, const OVFileStamp& stamp, Head head)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Entry& e = entryAt(path, stamp);
            if (!e.head)
                ++m_heads;
            e.head = std::move(head);
            e.used = ++m_asks;
            checkStored(path, e);
            trimHeads();
        }
        ++m_headGeneration;
        m_wake.notify_all();
    }

    std::optional<Head> findHead(const std::string& path, const OVFileStamp& stamp)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_files.find(path);
        if (it == m_files.end() || !(it->second.stamp == stamp) || !it->second.head)
            return std::nullopt;
        it->second.used = ++m_asks;
        return it->second.head;
    }

    void readHeadLater(const std::string& path)
    {
        OVFileStamp stamp;
        if (!OVFileStampOf(path.c_str(), &stamp) || findHead(path, stamp))
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        queueHead(path);
    }

    // ---- measures ----

    bool knownSound(const std::string& path, const OVFileStamp& stamp, OVSoundMeasure* out)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_files.find(path);
        if (it != m_files.end() && it->second.stamp == stamp && it->second.sound) {
            Entry& e = it->second;
            checkStored(path, e);
            if (!e.checked) {
                queueHead(path); // held against the file's head before it is used
                return false;
            }
            if (!e.sound)
                return false;
            e.used = ++m_asks;
            if (out)
                *out = *e.sound;
            return true;
        }
        // A copy of a measured file, complete: the same bytes, the same sound.
        const auto copy = m_copies.find(path);
        if (copy == m_copies.end() || copy->second.first.size != stamp.size)
            return false;
        Entry& e = entryAt(path, stamp);
        e.sound = copy->second.second;
        e.checked = true;
        e.used = ++m_asks;
        m_copies.erase(copy);
        if (out)
            *out = *e.sound;
        makeRoom();
        m_dirty = true;
        m_wake.notify_all(); // the store is written once the queue is empty
        return true;
    }

    OVSoundMeasure measureNow(const std::string& path, const std::atomic<bool>* stop)
    {
        OVFileStamp stamp;
        if (!OVFileStampOf(path.c_str(), &stamp)) {
            struct stat info;
            return refused(!path.empty() && ::stat(path.c_str(), &info) == 0 ? "not a regular file" : "file not found");
        }
        OVSoundMeasure result;
        if (knownSound(path, stamp, &result))
            return result;
        // A stored measure is held against the file's head, read here (this
        // is a worker) rather than the whole file.
        if (storedUnchecked(path, stamp)) {
            readHead(path);
            if (knownSound(path, stamp, &result))
                return result;
        }
        ++m_reads;
        result = ovmeasure::measure(path, stop);
        if (stop && stop->load())
            return refused("measure stopped"); // not kept: it was cut short
        if (result.readFailed)
            return result; // not kept: the file is measured again at its next use
        OVFileStamp after;
        // A file that changed while it was read is measured again next time.
        if (OVFileStampOf(path.c_str(), &after) && after == stamp) {
            std::lock_guard<std::mutex> hold(m_lock);
            Entry& e = entryAt(path, stamp);
            e.sound = result;
            e.checked = true;
            e.used = ++m_asks;
            makeRoom();
            m_dirty = m_dirty || result.valid;
            if (!m_storeFile.empty())
                startThread(); // it writes the store once its queue is empty
        }
        ++m_measureGeneration;
        m_wake.notify_all();
        return result;
    }

    bool storedUnchecked(const std::string& path, const OVFileStamp& stamp)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_files.find(path);
        return it != m_files.end() && it->second.stamp == stamp && it->second.sound && !it->second.checked;
    }

    void measureLater(const std::string& path)
    {
        OVFileStamp stamp;
        if (!OVFileStampOf(path.c_str(), &stamp) || knownSound(path, stamp, nullptr))
            return;
        if (storedUnchecked(path, stamp))
            return; // a stored measure waiting for the file's head, queued above
        std::lock_guard<std::mutex> hold(m_lock);
        queueMeasure(path);
    }

    void copying(const std::string& source, const std::string& copy)
    {
        OVFileStamp stamp;
        OVSoundMeasure result;
        if (copy.empty() || !OVFileStampOf(source.c_str(), &stamp) || !knownSound(source, stamp, &result))
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_copies.size() >= kMaxKept)
            m_copies.clear(); // copies that never came
        m_copies[copy] = {stamp, result};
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
        m_files.clear();
        m_copies.clear();
        m_heads = 0;
        m_dirty = false;
        m_storeRead = m_storeFile.empty();
        ++m_headGeneration;
        m_wake.notify_all();
    }

    void waitForHeads()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_idle.wait(hold, [this] { return m_stopping || (m_headQueue.empty() && m_busy != Job::head); });
    }

    // Everything not held: a stored measure may wait for its file's head.
    void waitForMeasures()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_idle.wait(hold, [this] {
            return m_stopping
                || (m_measureQueue.empty() && (m_headQueue.empty() || m_headsHeld) && m_busy == Job::none
                    && !storeWork());
        });
    }

    void holdHeads(bool held) { setHeld(&m_headsHeld, held); }
    void holdMeasures(bool held) { setHeld(&m_measuresHeld, held); }
    uint64_t headGeneration() const { return m_headGeneration.load(); }
    uint64_t measureGeneration() const { return m_measureGeneration.load(); }
    uint64_t reads() const { return m_reads.load(); }

    void stop()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
            m_headQueue.clear();
            m_measureQueue.clear();
            m_headQueued.clear();
            m_measureQueued.clear();
        }
        m_stop = true;
        m_wake.notify_all();
        m_idle.notify_all();
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    enum class Job { none, head, measure, store };

    Cache() = default;

    void setHeld(bool* flag, bool held)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            *flag = held;
        }
        m_wake.notify_all();
        m_idle.notify_all();
    }

    // Under m_lock. The entry of the file with that stamp: what was kept of
    // the file with another stamp goes.
    Entry& entryAt(const std::string& path, const OVFileStamp& stamp)
    {
        auto [it, added] = m_files.try_emplace(path);
        Entry& e = it->second;
        if (!added && !(e.stamp == stamp)) {
            if (e.head)
                --m_heads;
            m_dirty = m_dirty || e.sound.has_value();
            e = Entry{};
        }
        e.stamp = stamp;
        return e;
    }

    // Under m_lock: a measure from the store is used only once the file's
    // head agrees with it; one that does not is measured again.
    void checkStored(const std::string& path, Entry& e)
    {
        if (e.checked || !e.sound || !e.head)
            return;
        e.checked = true;
        std::string why;
        if (e.head->error == 0 && agrees(*e.sound, *e.head, e.stamp.size, &why)) {
            ++m_measureGeneration;
            return;
        }
        if (e.head->error == 0)
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: the kept length of %s %s; it is measured again",
                                  path.c_str(), why.c_str());
        e.sound.reset();
        m_dirty = true;
        if (e.head->error == 0)
            queueMeasure(path);
    }

    // Under m_lock.
    void queueHead(const std::string& path)
    {
        if (m_stopping || !m_headQueued.insert(path).second)
            return;
        m_headQueue.push_back(path);
        startThread();
        m_wake.notify_all();
    }

    void queueMeasure(const std::string& path)
    {
        if (m_stopping || !m_measureQueued.insert(path).second)
            return;
        m_measureQueue.push_back(path);
        startThread();
        m_wake.notify_all();
    }

    bool storeWork() const
    {
        return !m_storeFile.empty() && (!m_storeRead || (m_dirty && m_measureQueue.empty()));
    }

    void startThread()
    {
        if (m_thread.joinable() || m_stopping)
            return;
        static StopAtExit atExit;
        m_thread = std::thread([this] { run(); });
    }

    // Under m_lock: past the bound, the files asked for least lately go.
    void makeRoom()
    {
        if (m_files.size() <= kMaxKept)
            return;
        std::vector<uint64_t> uses;
        uses.reserve(m_files.size());
        for (const auto& [path, e] : m_files)
            uses.push_back(e.used);
        const size_t drop = m_files.size() - kMaxKept + kMaxKept / 8;
        std::nth_element(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(drop - 1), uses.end());
        const uint64_t cut = uses[drop - 1];
        std::erase_if(m_files, [this, cut](const auto& item) {
            if (item.second.used > cut)
                return false;
            if (item.second.head)
                --m_heads;
            return true;
        });
    }

    void trimHeads()
    {
        if (m_heads <= kMaxHeads)
            return;
        std::vector<uint64_t> uses;
        for (const auto& [path, e] : m_files)
            if (e.head)
                uses.push_back(e.used);
        const size_t drop = std::min(uses.size(), m_heads - kMaxHeads + kMaxHeads / 8);
        if (drop == 0)
            return;
        std::nth_element(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(drop - 1), uses.end());
        const uint64_t cut = uses[drop - 1];
        for (auto& [path, e] : m_files)
            if (e.head && e.used <= cut) {
                e.head.reset();
                --m_heads;
            }
        std::erase_if(m_files, [](const auto& item) { return !item.second.head && !item.second.sound; });
    }

    // Under m_lock, dropped while it reads the disk.
    void readStore(std::unique_lock<std::mutex>& hold)
    {
        const std::string file = m_storeFile;
        m_busy = Job::store;
        hold.unlock();
        std::string text;
        bool missing = false;
        std::map<std::string, Stored> stored;
        const bool read = readStoreFile(file, &text, &missing);
        const Parsed parsed = read ? parseStore(text, &stored) : Parsed::damaged;
        if (parsed == Parsed::otherVersion)
            COVObject::LogMessage(OV_LOG_INFO, "OVCodecs: the store of music lengths %s was kept by another version; "
                                               "the music is measured again", file.c_str());
        else if (parsed == Parsed::damaged && !missing)
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: the store of music lengths %s is damaged or not a file; "
                                                  "the music is measured again", file.c_str());
        hold.lock();
        m_busy = Job::none;
        if (file != m_storeFile)
            return;
        m_storeRead = true;
        if (parsed != Parsed::ok)
            return;
        // Results made meanwhile are newer than the stored ones.
        for (auto& [path, s] : stored) {
            auto [it, added] = m_files.try_emplace(path);
            Entry& e = it->second;
            if (!added && (e.sound || !(e.stamp == s.stamp)))
                continue;
            e.stamp = s.stamp;
            OVSoundMeasure m;
            m.valid = true;
            m.lengths = std::move(s.lengths);
            e.sound = std::move(m);
            e.checked = false;
            checkStored(path, e);
        }
        makeRoom();
        ++m_measureGeneration;
    }

    void writeStore(std::unique_lock<std::mutex>& hold)
    {
        const std::string file = m_storeFile;
        std::string text = storeHeader();
        char number[160];
        for (const auto& [path, e] : m_files) {
            // A stored measure not yet held against its file is kept as it came.
            if (!e.sound || !e.sound->valid || path.size() > kMaxPathBytes
                || e.sound->lengths.size() > static_cast<size_t>(kMaxStreams))
                continue;
            std::snprintf(number, sizeof number, "%llu %llu %lld %lld %lld %zu",
                          static_cast<unsigned long long>(e.stamp.device),
                          static_cast<unsigned long long>(e.stamp.inode), static_cast<long long>(e.stamp.size),
                          static_cast<long long>(e.stamp.modified), static_cast<long long>(e.stamp.changed),
                          e.sound->lengths.size());
            text += number;
            for (const auto& [index, ticks] : e.sound->lengths) {
                std::snprintf(number, sizeof number, " %d %lld", index, static_cast<long long>(ticks));
                text += number;
            }
            std::snprintf(number, sizeof number, " %zu\n", path.size());
            text += number;
            text += path;
            text += '\n';
        }
        m_dirty = false;
        m_busy = Job::store;
        hold.unlock();
        writeStoreFile(file, text);
        hold.lock();
        m_busy = Job::none;
    }

    // Through the file manager's atomic write: a crash leaves the old store
    // or the new one. Something other than a file at its place is left alone.
    static void writeStoreFile(const std::string& file, const std::string& text)
    {
        struct stat info;
        if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: the music lengths are not kept: %s is not a file",
                                  file.c_str());
            return;
        }
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos && slash > 0)
            COVFileManager::CreateDirectroy(file.substr(0, slash).c_str()); // the application's folder, on a first start
        if (!COVFileManager::WriteFileAtomically(file.c_str(), text.data(), text.size()))
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: the music lengths cannot be kept in %s: %s",
                                  file.c_str(), std::strerror(errno));
    }

    // Opening keeps the file's head; a file that cannot be opened is kept
    // as such, so decoders waiting for it learn why. A read that failed is
    // no verdict on the file: nothing is kept, and a decoder waiting for it
    // reads the file itself at its first pull.
    void readHead(const std::string& path)
    {
        OVFileStamp stamp;
        if (!OVFileStampOf(path.c_str(), &stamp) || findHead(path, stamp))
            return;
        COVDecoder decoder(path.c_str());
        if (decoder.getLastError() != 0 && !decoder.IsAudioReadFailed())
            keepHead(path, stamp, Head{nullptr, decoder.getLastError(), decoder.getLastErrorText(), {}, false});
    }

    void run()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] {
                return m_stopping || storeWork() || (!m_headQueue.empty() && !m_headsHeld)
                    || (!m_measureQueue.empty() && !m_measuresHeld);
            });
            if (m_stopping)
                return;
            if (!m_storeFile.empty() && !m_storeRead) {
                readStore(hold);
            } else if (!m_headQueue.empty() && !m_headsHeld) {
                // Heads first: they are what a view waits for, and are quick.
                const std::string path = m_headQueue.front();
                m_headQueue.pop_front();
                m_busy = Job::head;
                hold.unlock();
                readHead(path);
                hold.lock();
                m_headQueued.erase(path);
                m_busy = Job::none;
            } else if (!m_measureQueue.empty() && !m_measuresHeld) {
                const std::string path = m_measureQueue.front();
                m_measureQueue.pop_front();
                m_busy = Job::measure;
                hold.unlock();
                const OVSoundMeasure result = measureNow(path, &m_stop);
                if (result.readFailed && !m_stop)
                    COVObject::LogMessage(OV_LOG_WARNING,
                                          "OVCodecs: the music %s could not be measured, %s; it is measured again "
                                          "when it is next used",
                                          path.c_str(), result.why.c_str());
                else if (!result.valid && !m_stop)
                    COVObject::LogMessage(OV_LOG_ERROR, "OVCodecs: the music %s cannot be used: %s", path.c_str(),
                                          result.why.c_str());
                hold.lock();
                m_measureQueued.erase(path);
                m_busy = Job::none;
            } else {
                writeStore(hold);
            }
            m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::map<std::string, Entry> m_files;
    std::map<std::string, std::pair<OVFileStamp, OVSoundMeasure>> m_copies; // copies being made, with their source's
    size_t m_heads = 0;                                                    // entries holding a head
    uint64_t m_asks = 0;
    std::deque<std::string> m_headQueue, m_measureQueue;
    std::set<std::string> m_headQueued, m_measureQueued;
    std::string m_storeFile;
    bool m_storeRead = true;
    bool m_dirty = false;
    Job m_busy = Job::none;
    bool m_headsHeld = false;
    bool m_measuresHeld = false;
    bool m_stopping = false;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_headGeneration{0};
    std::atomic<uint64_t> m_measureGeneration{0};
    std::atomic<uint64_t> m_reads{0};
    std::condition_variable m_wake, m_idle;
    std::thread m_thread;
};

StopAtExit::~StopAtExit()
{
    Cache::shared().stop();
}

} // namespace

namespace ovcache {

void keepHead(const std::string& path, const OVFileStamp& stamp, Head head)
{
    Cache::shared().keepHead(path, stamp, std::move(head));
}
std::optional<Head> findHead(const std::string& path, const OVFileStamp& stamp)
{
    return Cache::shared().findHead(path, stamp);
}
uint64_t headGeneration() { return Cache::shared().headGeneration(); }
void readHeadLater(const std::string& path) { Cache::shared().readHeadLater(path); }
void waitForHeads() { Cache::shared().waitForHeads(); }
void holdHeads(bool hold) { Cache::shared().holdHeads(hold); }

bool knownSound(const std::string& path, const OVFileStamp& stamp, OVSoundMeasure* out)
{
    return Cache::shared().knownSound(path, stamp, out);
}
OVSoundMeasure measureNow(const std::string& path, const std::atomic<bool>* stop)
{
    return Cache::shared().measureNow(path, stop);
}
void measureLater(const std::string& path) { Cache::shared().measureLater(path); }
void copying(const std::string& source, const std::string& copy) { Cache::shared().copying(source, copy); }
void keepMeasuresIn(const std::string& file) { Cache::shared().keepIn(file); }
void waitForMeasures() { Cache::shared().waitForMeasures(); }
void forgetMeasures() { Cache::shared().forget(); }
uint64_t measureReads() { return Cache::shared().reads(); }
void holdMeasures(bool hold) { Cache::shared().holdMeasures(hold); }
uint64_t measureGeneration() { return Cache::shared().measureGeneration(); }

} // namespace ovcache
