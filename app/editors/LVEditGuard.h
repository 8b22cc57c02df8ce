#pragma once
// A scoped hold of a slideshow's edit lock for one whole edit, so that the
// preview's worker, which holds the same lock for each pull, never sees an
// edit half done. The model's members lock for themselves too; the lock is
// recursive, so they may be called under a guard.
//
// Rules: all changes of one edit happen inside one guard; no preview
// operation runs while a guard is held (the player's Pause, Stop and UnLoad
// wait for a worker that may be waiting for this lock, so that would hang);
// a slideshow's lock is taken before the library's, never the reverse.
// Guards are counted per thread so the preview can check the second rule.
#include <mutex>

class CLVSlideshow;

class LVEditGuard {
public:
    // A null slideshow holds nothing but still counts, so a slip is caught either way.
    explicit LVEditGuard(CLVSlideshow* slideshow);
    ~LVEditGuard();
    LVEditGuard(const LVEditGuard&) = delete;
    LVEditGuard& operator=(const LVEditGuard&) = delete;

    // Guards held by the calling thread.
    static int heldCount();
    // Called by every preview operation that reaches the player: when this
    // thread holds a guard it logs the operation and aborts (in every build:
    // otherwise the program would hang instead).
    static void checkNotHeld(const char* operation);

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};
