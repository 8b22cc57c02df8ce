#include "OVCodecs/OVMediaHead.h"

#include "MediaHeadStore.h"
#include "OVCoreLib/COVObject.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

thread_local uint64_t t_containerOpens = 0;

class Heads {
public:
    static Heads& shared()
    {
        static Heads heads;
        return heads;
    }

    ~Heads()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void keep(const std::string& path, ovhead::Entry entry)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_kept.size() >= 1024 && !m_kept.count(path))
                m_kept.erase(m_kept.begin());
            m_kept[path] = std::move(entry);
        }
        ++m_generation;
    }

    std::optional<ovhead::Entry> find(const std::string& path, const ovhead::Stamp& stamp)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_kept.find(path);
        if (it == m_kept.end() || it->second.stamp.size != stamp.size || it->second.stamp.changed != stamp.changed)
            return std::nullopt;
        return it->second;
    }

    void later(const std::string& path)
    {
        ovhead::Stamp stamp;
        if (!ovhead::stampOf(path, &stamp) || find(path, stamp))
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping || m_queued.count(path))
            return;
        m_queued.insert(path);
        m_queue.push_back(path);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_idle.wait(hold, [this] { return m_queue.empty() && !m_busy; });
    }

    uint64_t generation() const { return m_generation.load(); }

    void setHeld(bool held)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_held = held;
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stopping || (!m_queue.empty() && !m_held); });
            if (m_stopping)
                return;
            const std::string path = m_queue.front();
            m_queue.pop_front();
            m_busy = true;
            hold.unlock();
            readHead(path);
            hold.lock();
            m_queued.erase(path);
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    // Opening keeps the file's head; a file that cannot be opened is kept
    // as such, so decoders waiting for it learn why.
    void readHead(const std::string& path)
    {
        ovhead::Stamp stamp;
        if (!ovhead::stampOf(path, &stamp) || find(path, stamp))
            return;
        COVDecoder decoder(path.c_str());
        if (decoder.getLastError() != 0)
            keep(path, ovhead::Entry{stamp, nullptr, decoder.getLastError(), decoder.getLastErrorText()});
    }

    std::mutex m_lock;
    std::map<std::string, ovhead::Entry> m_kept;
    std::deque<std::string> m_queue;
    std::set<std::string> m_queued;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_held = false;
    std::atomic<uint64_t> m_generation{0};
    std::condition_variable m_wake, m_idle;
    std::thread m_thread;
};

} // namespace

namespace ovhead {

bool stampOf(const std::string& path, Stamp* out)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    out->size = static_cast<int64_t>(info.st_size);
    out->changed = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

void keep(const std::string& path, Entry entry)
{
    Heads::shared().keep(path, std::move(entry));
}

std::optional<Entry> find(const std::string& path, const Stamp& stamp)
{
    return Heads::shared().find(path, stamp);
}

uint64_t generation()
{
    return Heads::shared().generation();
}

void noteContainerOpen()
{
    ++t_containerOpens;
}

} // namespace ovhead

void OVReadMediaHeadLater(const char* path)
{
    Heads::shared().later(path ? path : "");
}

bool OVKnownMediaHead(const char* path)
{
    ovhead::Stamp stamp;
    const std::string p = path ? path : "";
    return ovhead::stampOf(p, &stamp) && Heads::shared().find(p, stamp).has_value();
}

void OVWaitForMediaHeads()
{
    Heads::shared().waitIdle();
}

void OVHoldMediaHeads(bool hold)
{
    Heads::shared().setHeld(hold);
}

uint64_t OVContainerOpenCount()
{
    return t_containerOpens;
}
