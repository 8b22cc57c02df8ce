#pragma once
// "Performed on the main thread": the hand-over that worker threads and
// deferred set-up steps use. Safe to call from any thread once the
// QApplication exists.
#include "OVCoreExport.h"

#include <functional>

class QObject;

// Queues fn on the main thread's event loop and returns at once; fn runs on a
// later pass of the loop, even when called from the main thread.
OVCORE_EXPORT void OVPerformOnMainThread(std::function<void()> fn);

// As above, but fn is dropped when context is destroyed before it runs, so a
// view can queue its own deferred set-up without outliving itself. A worker
// thread may pass a context only while that object cannot be destroyed
// during this call.
OVCORE_EXPORT void OVPerformOnMainThread(QObject* context, std::function<void()> fn);

// Runs fn on the main thread and waits until it has run; on the main thread
// itself fn runs immediately.
OVCORE_EXPORT void OVPerformOnMainThreadAndWait(std::function<void()> fn);

OVCORE_EXPORT bool OVIsMainThread();
