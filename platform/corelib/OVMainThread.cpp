/*
 * Hands functions to the thread that owns the QCoreApplication, either queued or waiting for the
 * result. Without an application object the calls are dropped, and queued ones run only when that
 * thread's event loop gets to them.
 */
#include "OVCoreLib/OVMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

bool OVIsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void OVPerformOnMainThread(std::function<void()> fn)
{
    if (!fn || !QCoreApplication::instance())
        return;
    // Queued even from the main thread itself, so fn does not run inside this call.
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
    // A blocking queued call to the own thread would deadlock, so fn is run directly.
    if (OVIsMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::BlockingQueuedConnection);
}
