/*
 * Queues messages in post() and hands them to the callback from run(), on the thread that start()
 * creates. One lock guards the queue, the flags and the thread handle, and is dropped while the
 * callback runs. A report can be posted before start(); it waits in the queue. After shutdown(),
 * start() does nothing.
 */
#include "COVConverterReporter.h"

COVConverterReporter::COVConverterReporter(OVConverterCallback callback, int objectId, void* user)
    : m_callback(callback), m_objectId(objectId), m_user(user)
{
}

COVConverterReporter::~COVConverterReporter()
{
    // Only reached once the thread has let go (joined or detached).
    if (m_thread.joinable())
        m_thread.detach();
}

void COVConverterReporter::start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_thread.joinable() || m_quit)
        return;
    // Needs a shared_ptr to own this object already, as shared_from_this() throws otherwise.
    std::shared_ptr<COVConverterReporter> self = shared_from_this();
    m_thread = std::thread([self] { self->run(); });
}

void COVConverterReporter::post(int message, int percent, int64_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_silenced || !m_callback)
        return;
    if (message == OV_CONVERTER_MSG_PROGRESS) {
        // After 40, a late 38 or a second 40 is dropped.
        if (percent <= m_lastProgress)
            return;
        m_lastProgress = percent;
    }
    // Only the newest entry may be replaced, so progress does not jump ahead of another message
    // queued after it.
    if (message == OV_CONVERTER_MSG_PROGRESS && !m_queue.empty()
        && m_queue.back().message == OV_CONVERTER_MSG_PROGRESS) {
        m_queue.back() = Report{message, percent, value};
    } else {
        m_queue.push_back(Report{message, percent, value});
    }
    m_wake.notify_one();
}

void COVConverterReporter::silence()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_silenced = true;
    m_queue.clear();
}

void COVConverterReporter::shutdown()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_silenced = true;
        m_quit = true;
        m_queue.clear();
        m_wake.notify_one();
        // Moved out so that the join happens without the lock, which run() needs to see m_quit.
        thread = std::move(m_thread);
    }
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // called from a report procedure: the thread ends after it
    else
        thread.join();
}

void COVConverterReporter::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        const Report report = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        m_callback(report.message, report.percent, report.value, m_objectId, m_user);
        lock.lock();
    }
}
