#pragma once
// The opener: a worker that opens music sources (their container, their
// index, their decoder) before their clips are due, so that the thread that
// pulls a mix never reads a file's head. A source handed to it belongs to
// the job until the job is done; the job's owner may give it up at any time
// without waiting (the worker then deletes the source).
#include "BlendavoExport.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace blendavo::detail {

class OpenJob {
public:
    explicit OpenJob(IOVDecoderInterface* source) : m_source(source) {}
    // True once the source is open; it is then the owner's again.
    bool done();
    void waitDone();
    // The owner lets go: the source is deleted here when it is open, by
    // the worker otherwise.
    void abandon();
    // On the worker.
    void run();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    IOVDecoderInterface* m_source;
    bool m_done = false;
    bool m_abandoned = false;
};

// Queues the source to be opened (AudioStreamValidate) on the worker.
std::shared_ptr<OpenJob> openLater(IOVDecoderInterface* source);

} // namespace blendavo::detail

// Waits until the opener has nothing left to do (tests, tools).
BLENDAVO_EXPORT void OVWaitForAudioOpens();
