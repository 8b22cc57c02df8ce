#pragma once
// Copies files into place in the background and reports each copy's start,
// progress and end to its delegate on the main thread.
//
// Copies run on a pool of at most four threads of the copier (the others
// wait their turn, in order), 1 MiB at a time. The destination is created
// exclusively when the copy is asked for, so an existing file is never
// overwritten and the name is taken at once. A copy that fails removes what
// it wrote. Destroying the copier stops running copies, joins its threads,
// removes their partial files and drops reports not yet delivered.
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Report codes: 1000 started (0.0), 1001 running (bytes done / size, at most
// once a second), 1002 ended (1.0 success, -1.0 failure).
class OVFileCopyDelegate {
public:
    virtual ~OVFileCopyDelegate() = default;
    virtual void copyBytes_completePer_paragram(int code, float fraction, intptr_t param) = 0;
};

class OVFileCopy : public QObject {
public:
    static constexpr int kStarted = 1000, kRunning = 1001, kEnded = 1002;
    static constexpr int kMaxThreads = 4;
    static constexpr qint64 kPieceBytes = 1024 * 1024;

    OVFileCopy();
    ~OVFileCopy() override;

    // Not owned.
    void setDelgate(OVFileCopyDelegate* delegate) { m_delegate = delegate; }
    OVFileCopyDelegate* delgate() const { return m_delegate; }

    // Queues one copy; when destination is a folder the copy goes into it
    // under the source's name. False with no report when a path is missing;
    // false after reporting 1002 / -1.0 (before returning) when the copy
    // cannot start. Main thread.
    virtual bool copyFile(const std::string& source, const std::string& destination, intptr_t param);

    // Why the copy with this param failed, in the system's words ("No space
    // left on device"); empty when it did not fail. Taken once. Main thread.
    std::string takeFailure(intptr_t param);

    // The last copy asked for (kept for callers that show it).
    const std::string& itemPath() const { return m_itemPath; }
    long long copySize() const { return m_copySize; }
    intptr_t inf() const { return m_param; }

    // Copies at once on the calling thread; the destination is created
    // exclusively and removed again on failure. Used where no sheet shows.
    static bool copyNow(const std::string& source, const std::string& destination);

protected:
    // Hands a report to the delegate on the main thread (dropped when the
    // copier is gone by then).
    void report(int code, float fraction, intptr_t param);

private:
    struct Job {
        std::string source;
        std::string destination;
        long long size = 0;
        intptr_t param = 0;
        int fd = -1; // the destination, created exclusively
        int error = 0; // the errno a failed copy ended with
    };
    void noteFailure(intptr_t param, int error);
    void run();
    bool copyOne(Job& job);

    OVFileCopyDelegate* m_delegate = nullptr;
    std::string m_itemPath;
    long long m_copySize = 0;
    intptr_t m_param = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stop = false;
    std::map<intptr_t, int> m_failures; // param -> errno
};
