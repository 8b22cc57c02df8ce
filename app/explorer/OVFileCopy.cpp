/*
 * Copies files on a few background threads and tells a delegate on the main thread how each one
 * goes. copyFile creates the destination at once and queues a job with its open descriptor; run()
 * takes jobs in order, copyOne moves the bytes, and an end report follows. m_mutex guards the
 * queue, the idle count and the failures kept by param until takeFailure fetches them. copyNow
 * does the same work in the caller's thread, without reports. In both ways a failed copy has its
 * destination removed.
 */
#include "OVFileCopy.h"

#include "Journa.h"

#include <OVUI/OVMainThread.h>

#include <QString>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void logText(const QString& text)
{
    JournaTextA(text.toUtf8().constData());
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a copy goes: into destination when it is a folder.
std::string resolveDestination(const std::string& source, const std::string& destination)
{
    // For the source "/a/x.jpg" the folder "/lib" gives "/lib/x.jpg"; a destination that is no
    // folder is used as it is.
    struct stat st;
    if (::stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return destination + "/" + baseName(source);
    return destination;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    // write may take fewer bytes than asked, so the rest is offered again. A size of 0 succeeds at
    // once, which the copy loops rely on at the end of the source.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

OVFileCopy::OVFileCopy() = default;

OVFileCopy::~OVFileCopy()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // A running copy sees m_stop before its next piece. Once all threads are joined, the queue can
    // be read without the lock.
    for (std::thread& t : m_threads)
        t.join();
    // Copies that never started leave no file behind either.
    for (Job& job : m_queue) {
        ::close(job.fd);
        ::unlink(job.destination.c_str());
    }
}

void OVFileCopy::report(int code, float fraction, intptr_t param)
{
    // The delegate is looked up when the call arrives, so one changed or cleared in the meantime
    // is respected.
    OVPerformOnMainThread(this, [this, code, fraction, param] {
        if (m_delegate)
            m_delegate->copyBytes_completePer_paragram(code, fraction, param);
    });
}

void OVFileCopy::noteFailure(intptr_t param, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An error of 0 becomes EIO, so that takeFailure does not describe a failure as success.
    m_failures[param] = error ? error : EIO;
}

// Hands out the reason once and forgets it; an empty string means that no failure is kept for
// param.
std::string OVFileCopy::takeFailure(intptr_t param)
{
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_failures.find(param);
        if (it == m_failures.end())
            return {};
        error = it->second;
        m_failures.erase(it);
    }
    return std::strerror(error);
}

bool OVFileCopy::copyFile(const std::string& source, const std::string& destination, intptr_t param)
{
    // These members describe the latest call, even while earlier jobs are still queued or running.
    m_param = param;
    if (source.empty() || destination.empty())
        return false;
    m_itemPath = source;
    int error = 0;
    // Keeps the reason before calling the delegate, so the delegate can already ask takeFailure.
    // Unlike the workers' reports, this one arrives before copyFile returns.
    auto failStart = [&] {
        noteFailure(param, error);
        if (m_delegate)
            m_delegate->copyBytes_completePer_paragram(kEnded, -1.0f, param);
        return false;
    };
    struct stat st;
    const bool found = ::stat(source.c_str(), &st) == 0;
    if (!found || !S_ISREG(st.st_mode)) {
        error = found ? EINVAL : errno;
        logText(QStringLiteral("Unable to obtain size of file being copied.\n"));
        return failStart();
    }
    m_copySize = st.st_size;
    Job job;
    job.source = source;
    job.destination = resolveDestination(source, destination);
    job.size = st.st_size;
    job.param = param;
    // O_EXCL refuses an existing file, so nothing is overwritten. Creating the file now also
    // reserves the name: a second copy to it fails here, not later on a worker.
    job.fd = ::open(job.destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (job.fd < 0) {
        error = errno;
        logText(QStringLiteral("Failed to begin asynchronous object copy: %1 (%2) \n.")
                    .arg(QString::fromUtf8(job.destination.c_str()), QString::fromUtf8(std::strerror(errno))));
        return failStart();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(job));
        // A new thread is made only when none is idle. At kMaxThreads the job waits until a worker
        // comes back to the queue.
        if (m_idle == 0 && int(m_threads.size()) < kMaxThreads)
            m_threads.emplace_back([this] { run(); });
    }
    m_wake.notify_one();
    return true;
}

void OVFileCopy::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        --m_idle;
        // Stop wins over waiting jobs; the destructor closes and removes what is left in the
        // queue.
        if (m_stop)
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        const bool ok = copyOne(job);
        ::close(job.fd);
        if (!ok)
            ::unlink(job.destination.c_str());
        lock.lock();
        if (m_stop)
            return; // the destructor drops reports not delivered
        lock.unlock();
        // Noted before the report is posted, so the reason is there when the delegate hears of the
        // end.
        if (!ok)
            noteFailure(job.param, job.error);
        report(kEnded, ok ? 1.0f : -1.0f, job.param);
        lock.lock();
    }
}

bool OVFileCopy::copyOne(Job& job)
{
    report(kStarted, 0.0f, job.param);
    const int in = ::open(job.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        job.error = errno;
        logText(QStringLiteral("Failed to Copy File(%1) With Err:%2. \n.")
                    .arg(QString::fromUtf8(job.source.c_str()), QString::fromUtf8(std::strerror(errno))));
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(kPieceBytes));
    long long done = 0;
    auto lastReport = std::chrono::steady_clock::now();
    bool ok = true;
    for (;;) {
        {
            // Tested once a piece, so a stop waits for at most one read and its write.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop) {
                ok = false;
                break;
            }
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // At the end of the source n is 0: writeAll has nothing to do, and the test below leaves
        // the loop.
        if (n < 0 || !writeAll(job.fd, buffer.data(), n)) {
            job.error = errno;
            logText(QStringLiteral("Failed to Copy File(%1) With Err:%2. \n.")
                        .arg(QString::fromUtf8(job.source.c_str()), QString::fromUtf8(std::strerror(errno))));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        done += n;
        const auto now = std::chrono::steady_clock::now();
        // At most one progress report a second. An empty source would divide by zero, and a source
        // that grew, say 120 bytes read of 100, is held at 1.0.
        if (job.size > 0 && now - lastReport >= std::chrono::seconds(1)) {
            lastReport = now;
            report(kRunning, float(std::min(1.0, double(done) / double(job.size))), job.param);
        }
    }
    ::close(in);
    // Success is reported only after the data is synced; EINVAL, from a file that cannot be
    // synced, is let pass.
    if (ok && ::fsync(job.fd) != 0 && errno != EINVAL) {
        job.error = errno;
        ok = false;
    }
    return ok;
}

bool OVFileCopy::copyNow(const std::string& source, const std::string& destination)
{
    struct stat st;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string target = resolveDestination(source, destination);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    // If the source does not open, the loop is skipped and the target just created is removed at
    // the end.
    bool ok = in >= 0;
    std::vector<char> buffer(static_cast<size_t>(kPieceBytes));
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !writeAll(out, buffer.data(), n))
            ok = false;
        if (n <= 0)
            break;
    }
    if (in >= 0)
        ::close(in);
    if (ok && ::fsync(out) != 0 && errno != EINVAL)
        ok = false;
    // Some file systems report a failed write only on close, so its result counts too.
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(target.c_str());
    return ok;
}
