#pragma once
// A way out of a source's waits for other threads' work (pictures made on
// workers), for the thread that pulls it. While a scope lives on a thread,
// the waits a source makes on that thread ask the scope's question every few
// milliseconds and give up once it says yes: the call then returns with the
// work not done (a pull returns null, a start or seek is left in place with
// its pictures still coming) and the scope remembers it gave up, so the
// puller tells that from the end of a stream and asks again later.
// Without a scope, waits run to the end as before.
#include "OVCodecsExport.h"

#include <chrono>
#include <functional>
#include <future>

class OVCODECS_EXPORT OVWaitCancel {
public:
    explicit OVWaitCancel(std::function<bool()> giveUp);
    ~OVWaitCancel();
    OVWaitCancel(const OVWaitCancel&) = delete;
    OVWaitCancel& operator=(const OVWaitCancel&) = delete;

    // Whether a wait on this thread gave up while the scope lived.
    bool gaveUp() const { return m_gaveUp; }

    // For sources: whether the calling thread's scope asks to give up now
    // (noted in the scope); false without a scope.
    static bool requested();

    // For sources: waits for `work`; false when the thread's scope asked to give up first.
    template <class T>
    static bool wait(const std::shared_future<T>& work)
    {
        while (work.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            if (requested())
                return false;
        return true;
    }

private:
    std::function<bool()> m_giveUp;
    bool m_gaveUp = false;
    OVWaitCancel* m_outer = nullptr;
};
