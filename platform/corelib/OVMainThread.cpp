#include "OVCoreLib/OVMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool OVIsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void OVPerformOnMainThread(std::function<void()> fn)
{
    if (!fn || !QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void OVPerformOnMainThread(QObject* context, std::function<void()> fn)
{
    if (!context) {
        OVPerformOnMainThread(std::move(fn));
        return;
    }
    if (!fn || !QCoreApplication::instance())
        return;
    // The context is checked where the call runs, on the main thread.
    QPointer<QObject> guard(context);
    OVPerformOnMainThread([guard, f = std::move(fn)] {
        if (guard)
            f();
    });
}

void OVPerformOnMainThreadAndWait(std::function<void()> fn)
{
    if (!fn || !QCoreApplication::instance())
        return;
    if (OVIsMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::BlockingQueuedConnection);
}

bool OVRunBehindMainThread()
{
    thread_local bool behind = false;
    if (behind)
        return true;
    if (OVIsMainThread())
        return false;
    // On Linux a nice value set for a thread id stays with that thread alone.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (errno != 0)
        return false;
    behind = ::setpriority(PRIO_PROCESS, tid, std::min(base + 10, 19)) == 0;
    return behind;
}
