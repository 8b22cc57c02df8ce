/*
 * Checks events and threads: timeouts, automatic and manual reset, waking another thread, and a
 * worker's run from start to join. Finite waits are used where a signal might fail to arrive, so a
 * fault fails the test and does not hang it.
 */
#include "OVCoreLib/COVThread.h"
#include "OVCoreLib/OVEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono;

TEST(OVEvent, WaitTimesOutWhenNotSignalled)
{
    OVEventHandle ev = OVMacCreateEvent(false, false, nullptr);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(OVMacWaitForSingleEvent(ev, 50), OV_WAIT_TIMEOUT);
    // Five milliseconds of slack allow for a wait that ends slightly early.
    EXPECT_GE(steady_clock::now() - t0, milliseconds(45));
    OVMacDeleteEvent(ev);
}

TEST(OVEvent, SetBeforeWaitIsNotLostAndAutoResetConsumes)
{
    OVEventHandle ev = OVMacCreateEvent(false, false, nullptr);
    OVMacSetEvent(ev);
    EXPECT_EQ(OVMacWaitForSingleEvent(ev, OV_INFINITE), OV_WAIT_OBJECT_0);
    EXPECT_EQ(OVMacWaitForSingleEvent(ev, 10), OV_WAIT_TIMEOUT);
    OVMacDeleteEvent(ev);

    // Manual reset and signalled from the start: two waits succeed in a row, and only the reset
    // makes the third time out.
    OVEventHandle manual = OVMacCreateEvent(true, true, "m");
    EXPECT_EQ(OVMacWaitForSingleEvent(manual, 10), OV_WAIT_OBJECT_0);
    EXPECT_EQ(OVMacWaitForSingleEvent(manual, 10), OV_WAIT_OBJECT_0);
    OVMacResetEvent(manual);
    EXPECT_EQ(OVMacWaitForSingleEvent(manual, 10), OV_WAIT_TIMEOUT);
    OVMacDeleteEvent(manual);
    EXPECT_EQ(OVMacWaitForSingleEvent(nullptr, 10), OV_WAIT_FAILED);
}

TEST(OVEvent, WakesAWaiterOnAnotherThread)
{
    OVEventHandle ev = OVMacCreateEvent(false, false, nullptr);
    std::thread t([ev] {
        std::this_thread::sleep_for(milliseconds(20));
        OVMacSetEvent(ev);
    });
    EXPECT_EQ(OVMacWaitForSingleEvent(ev, 5000), OV_WAIT_OBJECT_0);
    // The thread uses the event, so it has to end before the event is deleted.
    t.join();
    OVMacDeleteEvent(ev);
}

struct Worker : COVThread {
    ~Worker() override
    {
        // Stopping and joining happen here because Execute uses this class's members, which are
        // gone by the time the base destructor runs.
        RequestStop();
        JoinThread();
    }
    void Execute(void* arg) override
    {
        argument = arg;
        while (!IsStopRequested())
            std::this_thread::sleep_for(milliseconds(1));
        // Set only after the loop, so true means that Execute saw the stop request and finished.
        ran = true;
    }
    std::atomic<bool> ran{false};
    void* argument = nullptr;
};

TEST(COVThread, RunsExecuteAndStopsByFlag)
{
    Worker w;
    int token = 7;
    EXPECT_EQ(w.GetThreadHandle(), nullptr);
    ASSERT_TRUE(w.startThread(&token, 0, 0));
    EXPECT_FALSE(w.startThread(nullptr)); // already running
    ASSERT_NE(w.GetThreadHandle(), nullptr);
    w.RequestStop();
    EXPECT_TRUE(w.JoinThread());
    EXPECT_TRUE(w.ran);
    // A plain pointer written by the worker; reading it is in order only because the join came
    // first.
    EXPECT_EQ(w.argument, &token);
    EXPECT_TRUE(w.startThread(nullptr)); // can run again after a join
    w.RequestStop();
    w.JoinThread();
}

} // namespace
