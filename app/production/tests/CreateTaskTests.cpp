// The production task with fake converters: event mapping, bookkeeping,
// when the later steps start, failures and stopping.
#include "COVCreateTask.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Types and actions are kept as plain ints so that expectations can be written as short literals.
// Braced values follow the declared order, for example {3, 1, 42, 5, 0} is type 3, action 1, 42
// percent, index 5, allPercent 0.
struct Event {
    int type, action, percent, index, allPercent;
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print both events
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "(" << e.type << "," << e.action << "," << e.percent << "," << e.index << "," << e.allPercent << ")";
}

// Collects events from the task's thread, the converters' threads and the test's own thread, hence
// the lock around each access. The tests declare it before the task, so it is destroyed after the
// task that holds its address.
struct Events {
    std::mutex lock;
    std::vector<Event> list;
    static void callback(OVTaskType type, OVActionType action, int percent, int index, void* user, int allPercent)
    {
        auto* self = static_cast<Events*>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        self->list.push_back({type, action, percent, index, allPercent});
    }
    // Returns a copy, so the caller can look through it without the lock while further events
    // arrive.
    std::vector<Event> snapshot()
    {
        std::lock_guard<std::mutex> hold(lock);
        return list;
    }
    int count(int type, int action)
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const auto& e : list)
            n += e.type == type && e.action == action;
        return n;
    }
};

class Fakes;

// Behaves as the converter's contract says: the state is final before 1007
// or 1008 is sent, and no report runs once stopConverter or the destructor
// has returned. In automatic mode it reports from a thread of its own.
class FakeConverter : public IOVTaskConverter {
public:
    FakeConverter(OVConverterCallback callback, int id, void* user, Fakes* owner)
        : m_callback(callback), m_id(id), m_user(user), m_owner(owner) {}
    // Joining here matters twice: the worker uses this object's members, and destroying a
    // std::thread that is still joinable ends the program.
    ~FakeConverter() override { stopConverter(); }
    bool setMuxerContext(const COVMuxerContext*) override { return true; }
    bool addMergeDecoder(IOVDecoderInterface*) override { return true; }
    bool setOutFile(const char* path) override
    {
        out = path ? path : "";
        return true;
    }
    bool startConverter() override;
    bool pauseConverter() override { return true; }
    bool stopConverter() override
    {
        // The flag has to be set before the join; otherwise the worker would run through all its
        // remaining steps first.
        m_stop = true;
        // A stop that arrives from inside a report runs on the worker itself, and a thread cannot
        // join itself.
        if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
            m_worker.join();
        // Only a running converter (1) becomes stopped (5). One that already completed (4) or
        // failed (6) keeps that result, and one that was never started stays at 0.
        int running = 1;
        m_state.compare_exchange_strong(running, 5);
        return true;
    }
    int getConverterState() const override { return m_state; }
    int64_t estimateOutFileSize() const override { return 1000; }

    // Runs the task's callback synchronously on the calling thread, so when it returns the task
    // has already handled the message. The state is stored first because the callback may ask for
    // it.
    void send(int message, int percent)
    {
        if (message == OV_CONVERTER_MSG_COMPLETE)
            m_state = 4;
        if (message == OV_CONVERTER_MSG_FAILED)
            m_state = 6;
        m_callback(message, percent, 0, m_id, m_user);
    }
    // Reports 1000, progress and then `end` from a thread of its own.
    void runOnThread(int end, int steps, std::chrono::microseconds pause)
    {
        // The numbers are captured by copy since this function returns while the thread still
        // runs; the object itself is captured by pointer and stays alive through the join in the
        // destructor. With 1000 steps the first nine reports say 0 percent and the tenth says 1.
        m_worker = std::thread([=, this] {
            send(OV_CONVERTER_MSG_STARTED, 0);
            for (int p = 1; p <= steps && !m_stop; ++p) {
                send(OV_CONVERTER_MSG_PROGRESS, p * 100 / steps);
                std::this_thread::sleep_for(pause);
            }
            // A stopped converter sends no end message; its state then changes in stopConverter,
            // after the join.
            if (!m_stop)
                send(end, 100);
        });
    }
    std::string out;

private:
    OVConverterCallback m_callback;
    int m_id;
    void* m_user;
    Fakes* m_owner;
    std::atomic<int> m_state{0};
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

// Makes the fake converters and remembers them by id so that a test can drive each one by hand.
// The map only borrows the pointers and never deletes a converter. The factory captures this
// object, which therefore has to outlive the task using it.
class Fakes {
public:
    // Called by startConverter on the task thread (after the state is running).
    std::function<void(FakeConverter*, int id)> onStart;

    OVTaskConverterFactory factory()
    {
        return [this](OVConverterCallback callback, int id, void* user) {
            auto* fake = new FakeConverter(callback, id, user, this);
            std::lock_guard<std::mutex> hold(m_lock);
            // A second run of the same task replaces the entry of an id, so lookups give the
            // newest converter.
            m_made[id] = fake;
            return fake;
        };
    }
    FakeConverter* get(int id)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_made.find(id);
        return found == m_made.end() ? nullptr : found->second;
    }
    // Waits until n converters exist.
    bool waitMade(size_t n)
    {
        // Polls up to 500 times with 2 ms between, so it gives up after roughly a second or a
        // little more. The inner block releases the lock before sleeping, or the factory could not
        // register converters meanwhile.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_made.size() >= n)
                    return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    std::vector<FakeConverter*> all()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<FakeConverter*> list;
        for (auto& entry : m_made)
            list.push_back(entry.second);
        return list;
    }

private:
    std::mutex m_lock;
    std::map<int, FakeConverter*> m_made;
};

// Defined after Fakes because it needs the complete type. The exchange moves only an idle
// converter to running, so an ended one is not revived. The hook may complete the converter right
// here, before startConverter has returned to the task.
bool FakeConverter::startConverter()
{
    int idle = 0;
    m_state.compare_exchange_strong(idle, 1);
    if (m_owner->onStart)
        m_owner->onStart(this, m_id);
    return true;
}

// Gives the id a page's converter has. The flag makes the int negative, which is how the tests
// below tell pages from slideshows.
int menuId(int page)
{
    return page | kOVMenuObjectFlag;
}

// A task with pages and later steps that record what they saw.
class StepTask : public COVCreateTask {
public:
    StepTask(Events* events, Fakes* fakes, int pages, int slideshows) : COVCreateTask(&Events::callback, events), m_fakes(fakes), m_pages(pages)
    {
        // The factory has to be in place before StartTask. Each record index is then added
        // together with its output path, so position i in both lists belongs to the same
        // slideshow.
        setConverterFactory(fakes->factory());
        for (int i = 0; i < slideshows; ++i) {
            setRecordIndexVector(i);
            setSlideshowOutputFile(("/out/show" + std::to_string(i) + ".mpg").c_str());
        }
    }
    // Stops the task while this class is still whole. In the base destructor the overrides would
    // no longer be reached, and the mutex and condition variable they use would already be gone.
    ~StepTask() override { COVCreateTask::StopTask(); }
    bool needCreateMenu() override { return m_pages > 0; }
    int menuCount() override { return m_pages; }
    bool needAutorDVDCreate() override { return true; }
    void subtitleMenu(int) override
    {
        // Start and return are counted apart, so authorDVD can tell a page step that has finished
        // from one that is still sleeping.
        ++subtitleStarted;
        std::this_thread::sleep_for(subtitleSleep);
        ++subtitleReturned;
    }
    void authorDVD() override
    {
        // What the later step sees is recorded on entry, before anything else can change it.
        // States above 3 are the ended ones here: 4 complete, 5 stopped, 6 failed.
        subtitlesAtAuthor = subtitleReturned.load();
        allEndedAtAuthor = true;
        for (FakeConverter* fake : m_fakes->all())
            allEndedAtAuthor = allEndedAtAuthor && fake->getConverterState() > 3;
        // Counted after the observations and before the wait, so a test that sees the count rise
        // knows the step has been entered and may be blocked.
        ++authorCalls;
        std::unique_lock<std::mutex> hold(m_lock);
        // Passes at once unless blockAuthor is set; then only cancelRunningStep releases it. The
        // cancelled flag is not reset, so a task cancelled once does not block here again.
        m_wake.wait(hold, [this] { return !blockAuthor || m_cancelled; });
    }
    bool waitEnded()
    {
        return zido::test::waitOnWorkers([this] { return !IsRunning(); });
    }

    std::chrono::milliseconds subtitleSleep{0};
    std::atomic<int> subtitleStarted{0}, subtitleReturned{0}, authorCalls{0};
    // -1 means authorDVD never ran, as opposed to 0 page steps seen. These plain fields are
    // written on the task's side, so the tests set blockAuthor before StartTask and read the
    // results after the run has ended.
    int subtitlesAtAuthor = -1;
    bool allEndedAtAuthor = false;
    bool blockAuthor = false;

protected:
    void cancelRunningStep() override
    {
        // Setting the flag under the same mutex as the wait keeps the wake-up from falling between
        // the waiter's check and its sleep.
        std::lock_guard<std::mutex> hold(m_lock);
        m_cancelled = true;
        m_wake.notify_all();
    }

private:
    Fakes* m_fakes;
    int m_pages;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_cancelled = false;
};

} // namespace

TEST(CreateTask, ConverterMessagesBecomeTaskEvents)
{
    struct Case {
        int message, percent, id;
        Event expected; // allPercent 0: no converter exists here
        bool reported;
    };
    // The id decides the type: 0xFFFF0003 is a page and gives type 2 with index 3, while a plain 5
    // gives type 3 with index 5. Messages 1000, 1006, 1007 and 1008 map to actions 0 to 3; 1005
    // must produce no event.
    const Case cases[] = {
        {1000, 0, static_cast<int>(0xFFFF0003u), {2, 0, 0, 3, 0}, true},
        {1000, 0, 5, {3, 0, 0, 5, 0}, true},
        {1006, 42, 5, {3, 1, 42, 5, 0}, true},
        {1007, 37, 1, {3, 2, 37, 1, 0}, true},
        {1008, 12, 2, {3, 3, 12, 2, 0}, true},
        {1008, 0, static_cast<int>(0xFFFF0001u), {2, 3, 0, 1, 0}, true},
        {1005, 10, 1, {}, false},
    };
    for (const Case& c : cases) {
        Events events;
        // A new task and recorder for each row, so the list holds only what this one message
        // caused.
        COVCreateTask task(&Events::callback, &events);
        COVCreateTask::convertCallback(c.message, c.percent, 0, c.id, &task);
        const auto list = events.snapshot();
        if (!c.reported) {
            EXPECT_TRUE(list.empty()) << c.message;
            continue;
        }
        ASSERT_EQ(list.size(), 1u) << c.message;
        EXPECT_EQ(list[0], c.expected);
    }
    // No task, no owner procedure: nothing happens.
    COVCreateTask::convertCallback(1000, 0, 0, 1, nullptr);
    // With no callback to call, the progress of 50 must be harmless, and the item's stored
    // percentage is expected to stay 0.
    COVCreateTask silent;
    silent.taskCallback(OV_TASK_SLIDESHOW, OV_ACTION_PROGRESS, 50, 0);
    EXPECT_EQ(silent.getSlideshowPrecent(1)[0], 0);
}

TEST(CreateTask, CompleteStores100AndAllPercentIsTheSlowestItem)
{
    Events events;
    Fakes fakes;
    StepTask task(&events, &fakes, 0, 3);
    ASSERT_TRUE(task.StartTask());
    ASSERT_TRUE(fakes.waitMade(3));
    struct Step {
        int id, message, percent;
        int stored;     // the item's entry afterwards
        int allPercent; // in the event
    };
    // allPercent is the minimum over the three entries: 40, 0, 0 gives 0; 40, 100, 0 still 0; 40,
    // 100, 75 gives 40; and 90, 100, 75 gives 75.
    const Step steps[] = {
        {0, 1006, 40, 40, 0},  // the other two are still at 0
        {1, 1007, 37, 100, 0}, // complete stores 100, whatever the percent
        {2, 1006, 75, 75, 40},
        {0, 1006, 90, 90, 75},
    };
    for (const Step& s : steps) {
        fakes.get(s.id)->send(s.message, s.percent);
        EXPECT_EQ(task.getSlideshowPrecent(3)[s.id], s.stored);
        // The last event belongs to this step, because send returns only after the callback ran
        // and no fake reports by itself here.
        EXPECT_EQ(events.snapshot().back().allPercent, s.allPercent) << s.id << " " << s.percent;
    }
    // Other sources carry allPercent 0.
    task.taskCallback(OV_TASK_DVD_AUTHOR, OVActionType(1), 30, 0);
    task.taskCallback(OV_TASK_DISC_BURN, OVActionType(1001), 30, 0);
    const auto list = events.snapshot();
    EXPECT_EQ(list[list.size() - 2], (Event{5, 1, 30, 0, 0}));
    EXPECT_EQ(list.back(), (Event{4, 1001, 30, 0, 0}));
    // With no items there is no minimum to take, and the answer is 0.
    EXPECT_EQ(task.getSlideshowAllPercent(0), 0);
    task.StopTask();
}

TEST(CreateTask, PercentTablesGrowAndReset)
{
    COVCreateTask task;
    int* table = task.getMenuPercent(25);
    // The caller gets the task's own table and writes into it directly; 25 entries were asked for,
    // so index 24 is the last one certain to exist.
    table[24] = 7;
    EXPECT_EQ(task.getMenuPercent(3)[24], 7); // never shrinks
    // One entry is 7 and the others are 0, so the slowest page still gives 0.
    EXPECT_EQ(task.getMenuAllPercent(25), 0);
    task.resetMenuPercent();
    EXPECT_EQ(task.getMenuPercent(25)[24], 0);
}

// The later steps start once, after the last page's subpicture step returned
// and every converter of both kinds has ended, whatever the order.
TEST(CreateTask, LaterStepsWaitForEveryConversionAndEveryPage)
{
    struct Case {
        const char* name;
        std::vector<int> order; // converter ids in the order they complete
        bool pagesDuringCreation; // pages complete inside startConverter
    };
    // In the last row the pages complete while the task is still creating converters, so only the
    // two slideshows remain to be reported.
    const Case cases[] = {
        {"PagesFirst", {menuId(0), menuId(1), 0, 1}, false},
        {"SlideshowsFirst", {0, 1, menuId(0), menuId(1)}, false},
        {"Interleaved", {0, menuId(1), 1, menuId(0)}, false},
        {"PagesWhileSlideshowsAreMade", {0, 1}, true},
    };
    for (const Case& c : cases) {
        Events events;
        Fakes fakes;
        StepTask task(&events, &fakes, 2, 2);
        // Longer than the 5 ms between reports, so a page's step is still sleeping when the next
        // converters complete. A task that counted started steps would go on too early.
        task.subtitleSleep = 30ms;
        std::vector<std::thread> reporters;
        std::mutex reportersLock;
        if (c.pagesDuringCreation) {
            // Runs on the task's thread inside startConverter, so it has to be set before
            // StartTask.
            fakes.onStart = [&](FakeConverter* fake, int id) {
                if (id < 0)
                    fake->send(OV_CONVERTER_MSG_COMPLETE, 100); // on the task thread, before slideshows exist
            };
        }
        ASSERT_TRUE(task.StartTask()) << c.name;
        ASSERT_TRUE(fakes.waitMade(4)) << c.name;
        for (int id : c.order) {
            // Each from a thread of its own: page steps overlap the other reports.
            std::lock_guard<std::mutex> hold(reportersLock);
            FakeConverter* fake = fakes.get(id);
            if (!fake) {
                // Not an ASSERT: that would leave the test with unjoined threads in the vector,
                // and their destructors would end the program.
                ADD_FAILURE() << c.name << ": no converter " << id;
                continue;
            }
            reporters.emplace_back([fake] { fake->send(OV_CONVERTER_MSG_COMPLETE, 100); });
            std::this_thread::sleep_for(5ms);
        }
        // The threads hold bare converter pointers, so they must finish before the task goes away
        // at the end of the round.
        for (auto& t : reporters)
            t.join();
        ASSERT_TRUE(task.waitEnded()) << c.name;
        EXPECT_EQ(task.authorCalls, 1) << c.name;
        EXPECT_EQ(task.subtitlesAtAuthor, 2) << c.name;
        EXPECT_TRUE(task.allEndedAtAuthor) << c.name;
        EXPECT_FALSE(task.conversionFailed()) << c.name;
    }
}

TEST(CreateTask, FailedConversionIsReportedAndStopsTheLaterSteps)
{
    struct Case {
        const char* name;
        int failing;
        bool startedFirst;
    };
    const Case cases[] = {
        {"SlideshowAfterStart", 1, true},
        {"SlideshowWithoutStart", 0, false},
        {"Page", menuId(0), true},
    };
    for (const Case& c : cases) {
        Events events;
        Fakes fakes;
        StepTask task(&events, &fakes, 1, 2);
        ASSERT_TRUE(task.StartTask());
        ASSERT_TRUE(fakes.waitMade(3));
        // The page reports first, then both slideshows. The converters that do not fail still
        // complete, so each of the three has ended by the time the run is awaited.
        for (int id : {menuId(0), 0, 1}) {
            if (id == c.failing) {
                if (c.startedFirst)
                    fakes.get(id)->send(OV_CONVERTER_MSG_STARTED, 0);
                fakes.get(id)->send(OV_CONVERTER_MSG_FAILED, 0);
            } else {
                fakes.get(id)->send(OV_CONVERTER_MSG_COMPLETE, 100);
            }
        }
        ASSERT_TRUE(task.waitEnded()) << c.name;
        // A negative failing id is a page, reported as type 2; a slideshow is type 3. Action 3 is
        // the failure, and it must arrive exactly once.
        EXPECT_EQ(events.count(c.failing < 0 ? 2 : 3, 3), 1) << c.name;
        EXPECT_TRUE(task.conversionFailed()) << c.name;
        EXPECT_EQ(task.authorCalls, 0) << c.name;
        // A page that completed has its subpicture step even though a slideshow fails afterwards;
        // a page that failed has none.
        EXPECT_EQ(task.subtitleStarted, c.failing < 0 ? 0 : 1) << c.name;
    }
}

TEST(CreateTask, RunWithNothingToConvertEndsAtOnce)
{
    Events events;
    Fakes fakes;
    StepTask task(&events, &fakes, 0, 0);
    ASSERT_TRUE(task.StartTask());
    ASSERT_TRUE(task.waitEnded());
    // The later steps are expected even when there was nothing to convert.
    EXPECT_EQ(task.authorCalls, 1);
    // The same task runs again.
    ASSERT_TRUE(task.StartTask());
    ASSERT_TRUE(task.waitEnded());
    EXPECT_EQ(task.authorCalls, 2);
}

TEST(CreateTask, StopTaskInEveryState)
{
    // Before start and twice.
    {
        Events events;
        Fakes fakes;
        StepTask task(&events, &fakes, 1, 2);
        task.StopTask();
        task.StopTask();
        EXPECT_FALSE(task.IsRunning());
    }
    // While waiting for conversions that never end: converters stopped and gone.
    {
        Events events;
        Fakes fakes;
        StepTask task(&events, &fakes, 1, 2);
        ASSERT_TRUE(task.StartTask());
        ASSERT_TRUE(fakes.waitMade(3));
        const auto start = std::chrono::steady_clock::now();
        task.StopTask();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s); // what it stops never ends by itself
        EXPECT_FALSE(task.IsRunning());
        // Stopped conversions count as ended by state, yet stopping must not let the later steps
        // begin.
        EXPECT_EQ(task.authorCalls, 0);
        task.StopTask();
    }
    // While a blocking step runs.
    {
        Events events;
        Fakes fakes;
        StepTask task(&events, &fakes, 0, 1);
        // Set before the start, since authorDVD reads it on another thread. The step then waits
        // until StopTask leads to cancelRunningStep.
        task.blockAuthor = true;
        ASSERT_TRUE(task.StartTask());
        ASSERT_TRUE(fakes.waitMade(1));
        fakes.get(0)->send(OV_CONVERTER_MSG_COMPLETE, 100);
        // Stopping is only interesting once the step has been entered, so wait for its count
        // first, for about a second at the least before giving up.
        for (int i = 0; i < 500 && task.authorCalls == 0; ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(task.authorCalls, 1);
        const auto start = std::chrono::steady_clock::now();
        task.StopTask();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s); // what it stops never ends by itself
        EXPECT_FALSE(task.IsRunning());
    }
}

// Converters report from their own threads while the task is destroyed: the
// destructor waits for them, so no report reaches a destroyed task.
TEST(CreateTask, DestroyedRightAfterABurstOfReports)
{
    // The pauses of 0, 3, 6, 9 and 12 ms let destruction meet the reports at different points. A
    // full burst sleeps at least 1000 times 20 microseconds, 20 ms in all, so it is normally still
    // going.
    for (int round = 0; round < 5; ++round) {
        Events events;
        Fakes fakes;
        fakes.onStart = [](FakeConverter* fake, int) {
            fake->runOnThread(OV_CONVERTER_MSG_COMPLETE, 1000, std::chrono::microseconds(20));
        };
        // On the heap so that the task can be destroyed at a chosen moment while the recorder and
        // the fakes live on to notice late reports.
        auto* task = new StepTask(&events, &fakes, 2, 3);
        ASSERT_TRUE(task->StartTask());
        ASSERT_TRUE(fakes.waitMade(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        delete task;
        const size_t after = events.snapshot().size();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(events.snapshot().size(), after);
    }
}

TEST(CreateTask, SetUpAccessors)
{
    COVCreateTask task;
    task.setRecordIndexVector(4);
    task.setRecordIndexVector(2);
    // The order of the calls is kept, not sorted: position 0 holds 4 and position 1 holds 2.
    // Positions outside the list give -1.
    EXPECT_EQ(task.getrecordIndexVector(), (std::vector<int>{4, 2}));
    EXPECT_EQ(task.getShowIndex(1), 2);
    EXPECT_EQ(task.getShowIndex(2), -1);
    EXPECT_EQ(task.getShowIndex(-1), -1);
    EXPECT_EQ(task.SlideshowCount(), 2);
    std::string path = "/movies/a.mp4";
    task.setSlideshowOutputFile(path.c_str());
    path[1] = 'X'; // the task keeps its own copy
    EXPECT_STREQ(task.SlideshowOutputFile(0), "/movies/a.mp4");
    // Two shows are set but only one path, so the second position has no path and gives a null
    // pointer.
    EXPECT_EQ(task.SlideshowOutputFile(1), nullptr);
    EXPECT_EQ(task.SlideshowDecodeInterface(0), nullptr); // no project
    // Here the answer is the text "null", not a null pointer, unlike the slideshow paths above.
    EXPECT_STREQ(task.menuOutputFile(0), "null");
    EXPECT_TRUE(task.startVConverter(0)); // no converters: nothing to do
    EXPECT_TRUE(task.pauseVConverter(3));
    task.clearRecordIndex();
    task.clearOutputFile();
    EXPECT_EQ(task.SlideshowCount(), 0);
}
