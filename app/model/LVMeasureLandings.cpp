#include "LVMeasureLandings.h"

#include <OVCodecs/OVMediaHead.h>
#include <OVCodecs/OVSoundMeasure.h>
#include <OVCoreLib/OVMainThread.h>

#include <sys/stat.h>

#include <chrono>
#include <vector>

namespace {

thread_local int t_editsHeld = 0;

// How often the watcher looks while songs are waited for: a landing reaches
// the clips within this, and with nothing waited for there is no watcher.
constexpr auto kLook = std::chrono::milliseconds(50);

enum class Song { Waiting, NeedsHead, Landed };

Song songNow(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Song::Landed; // gone: nothing more will come of it
    OVSoundMeasure sound;
    if (!OVKnownSound(path.c_str(), &sound))
        return Song::Waiting;
    if (!sound.valid || sound.lengths.size() <= 1 || OVKnownMediaHead(path.c_str()))
        return Song::Landed;
    return Song::NeedsHead;
}

} // namespace

LVMeasureLandings& LVMeasureLandings::shared()
{
    static LVMeasureLandings& landings = []() -> LVMeasureLandings& {
        // The codec library's stores are made first, so that at exit they
        // go after this watcher, which looks at them.
        OVSoundMeasureGeneration();
        OVReadMediaHeadLater("");
        static LVMeasureLandings made;
        return made;
    }();
    return landings;
}

LVMeasureLandings::~LVMeasureLandings()
{
    stop();
}

void LVMeasureLandings::watch(const std::string& path)
{
    if (path.empty())
        return;
    OVReadMediaHeadLater(path.c_str());
    OVMeasureSoundLater(path.c_str());
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_stopping || !m_paths.insert(path).second)
        return;
    m_added = true;
    if (!m_running) {
        // The last watcher ended when nothing was waited for any more.
        if (m_thread.joinable())
            m_thread.join();
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void LVMeasureLandings::run()
{
    std::unique_lock<std::mutex> hold(m_lock);
    uint64_t seen = UINT64_MAX;
    std::set<std::string> needHead; // measured, with streams to choose from
    while (!m_stopping && !m_paths.empty()) {
        // Read before looking: a measure landing during the look moves it again.
        const uint64_t generation = OVSoundMeasureGeneration();
        std::vector<std::string> look;
        for (const std::string& path : m_paths)
            if (generation != seen || m_added || needHead.count(path))
                look.push_back(path);
        seen = generation;
        m_added = false;
        hold.unlock();
        std::vector<std::string> landed;
        for (const std::string& path : look) {
            const Song song = songNow(path);
            if (song == Song::Landed)
                landed.push_back(path);
            else if (song == Song::NeedsHead)
                needHead.insert(path);
        }
        hold.lock();
        for (const std::string& path : landed) {
            m_paths.erase(path);
            needHead.erase(path);
        }
        if (!landed.empty() && !m_told && !m_stopping) {
            m_told = true;
            OVPerformOnMainThread([this] { tell(); });
        }
        if (m_paths.empty())
            break;
        m_wake.wait_for(hold, kLook, [this] { return m_stopping || m_added; });
    }
    m_running = false;
}

void LVMeasureLandings::tell()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_told = false;
    }
    if (t_editsHeld > 0) {
        m_deferred = true;
        return;
    }
    m_deferred = false;
    std::vector<int> keys;
    {
        std::lock_guard<std::mutex> hold(m_subscribersLock);
        for (const auto& [key, fn] : m_subscribers)
            keys.push_back(key);
    }
    // A subscriber may go while another is told.
    for (int key : keys) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> hold(m_subscribersLock);
            const auto it = m_subscribers.find(key);
            if (it != m_subscribers.end())
                fn = it->second;
        }
        if (fn)
            fn();
    }
}

int LVMeasureLandings::subscribe(std::function<void()> onLanding)
{
    std::lock_guard<std::mutex> hold(m_subscribersLock);
    const int key = ++m_nextKey;
    m_subscribers.emplace(key, std::move(onLanding));
    return key;
}

void LVMeasureLandings::unsubscribe(int key)
{
    std::lock_guard<std::mutex> hold(m_subscribersLock);
    m_subscribers.erase(key);
}

void LVMeasureLandings::noteEditHeld(bool held)
{
    t_editsHeld += held ? 1 : -1;
    if (held || t_editsHeld > 0 || !OVIsMainThread())
        return;
    LVMeasureLandings& landings = shared();
    if (landings.m_deferred) {
        landings.m_deferred = false;
        // Not from inside the guard's end: on a later turn.
        OVPerformOnMainThread([&landings] { landings.tell(); });
    }
}

int LVMeasureLandings::editsHeld()
{
    return t_editsHeld;
}

void LVMeasureLandings::stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> hold(m_lock);
    m_paths.clear();
    m_running = false;
    m_stopping = false;
}

size_t LVMeasureLandings::waitingCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_paths.size();
}
