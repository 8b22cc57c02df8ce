#pragma once
// A media source whose next video frame may need work that runs elsewhere
// (pictures decoded on workers). A consumer that pulls under a lock of its
// own calls WaitForNextVideoFrame first, outside that lock, so that its other
// pulls (audio) go on while the work finishes. Found with dynamic_cast on
// the source; sources without it never make a pull wait for other threads.
// Its waits (also those inside StartDecoder, SeekMediaFile and the pull) give
// up when the pulling thread's OVWaitCancel asks them to.

class IOVFrameAhead {
public:
    virtual ~IOVFrameAhead() = default;
    // Blocks until the next GetNextVideoFrame will not wait for other
    // threads' work; called on the pulling thread only.
    virtual void WaitForNextVideoFrame() = 0;
};
