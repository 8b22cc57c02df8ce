#pragma once
// Tells the model, on the main thread, when what a waiting music clip needs
// of its song has come: its measured sound, and its head where the file has
// more than one audio stream (the head tells which one plays). The codec
// library keeps both but tells no one; it only counts measures. So while
// some song is waited for, one watcher thread looks at that count and at
// the heads still missing, and hands the news over once per landing; with
// nothing waited for it is not running.
//
// Clips are not followed here: subscribers (the open project) look at their
// clips again when told. A landing that comes while an edit is held on the
// main thread (a modal clip editor holds its show while it runs the event
// loop) is told when the last edit ends.
//
// Threads: watch(), subscribe() and unsubscribe() from any thread; the
// subscribers are called on the main thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class LVMeasureLandings {
public:
    static LVMeasureLandings& shared();
    ~LVMeasureLandings();

    // The song at `path` (a full path) is waited for: its head and measure
    // are queued where not known, and subscribers are told once both have
    // come, or once the file is gone (nothing more will come of it).
    void watch(const std::string& path);

    // Called on the main thread after each landing; returns a key for unsubscribe.
    int subscribe(std::function<void()> onLanding);
    void unsubscribe(int key);

    // Edits held on the calling thread: none is told of a landing meanwhile.
    // The editors' guard counts itself here.
    static void noteEditHeld(bool held);
    static int editsHeld();

    // Quitting: the watcher stops; songs still waited for are not told of.
    void stop();
    // Songs waited for whose news has not come (tests).
    size_t waitingCount();

private:
    LVMeasureLandings() = default;
    void run();
    void tell();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::set<std::string> m_paths;
    bool m_added = false;
    bool m_running = false;
    bool m_stopping = false;
    bool m_told = false; // a hand-over is queued
    std::thread m_thread;
    std::mutex m_subscribersLock; // subscribers are told on the main thread
    std::map<int, std::function<void()>> m_subscribers;
    int m_nextKey = 0;
    bool m_deferred = false; // main thread: a landing came while an edit was held
};
