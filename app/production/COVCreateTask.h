#pragma once
// The production engine: one video converter per item (slideshows, and for
// a DVD the menu pages), all converting at once; progress kept per item and
// per kind; the owner told of every event through an OVTaskCallback; the
// later production steps (virtual, empty here) run on the task thread once
// every conversion has ended and every page's completion step has returned.
//
// Threads: set-up, StartTask, StopTask and destruction on the main thread;
// Execute and the steps on the task thread; convertCallback, taskCallback and
// subtitleMenu on the converters' threads. One lock serialises the
// bookkeeping (tables, lists, page counter, completion test); neither the
// owner's procedure nor a converter is ever called with it held.
//
// A converter that fails (its message 1008) is reported as action 3 and
// counts as ended; the run is then marked failed and the later steps do not
// run. A run with nothing to convert wakes at once.
#include "IOVTaskConverter.h"
#include "LVExportVideoRules.h"

#include "CLVSlideshowManager.h"
#include "OVCodecs/COVMuxerContext.h"
#include "OVCoreLib/COVThread.h"
#include "OVCoreLib/OVEvent.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum OVTaskType : int {
    OV_TASK_DISC_ERASE = 0,
    OV_TASK_DRIVE_STATUS = 1,
    OV_TASK_MENU = 2,
    OV_TASK_SLIDESHOW = 3,
    OV_TASK_DISC_BURN = 4,
    OV_TASK_DVD_AUTHOR = 5,
    OV_TASK_ISO = 6,
};

// For menu pages and slideshows; the other sources pass their own codes.
enum OVActionType : int {
    OV_ACTION_STARTED = 0,
    OV_ACTION_PROGRESS = 1,
    OV_ACTION_COMPLETE = 2,
    OV_ACTION_FAILED = 3,
};

// (type, action, percent, index, user, allPercent); allPercent is the slowest
// item's percentage of that kind for types 2 and 3, else 0.
typedef void (*OVTaskCallback)(OVTaskType type, OVActionType action, int percent, int index, void* user,
                               int allPercent);

constexpr int kOVMenuObjectFlag = static_cast<int>(0xFFFF0000u);

class COVCreateTask : public COVThread {
public:
    COVCreateTask();
    COVCreateTask(OVTaskCallback callback, void* user);
    ~COVCreateTask() override;

    // ---- virtual slots, in this order ----
    void Execute(void* argument) override;
    // Starts a run; false while the previous run's thread is still working.
    virtual bool StartTask();
    virtual void PauseTask() {}
    // Stops every converter, wakes and ends the task thread (and a running
    // step, through cancelRunningStep) and returns once it has ended.
    virtual void StopTask();
    virtual bool needCreateMenu() { return false; }
    virtual void createMenu();
    virtual int menuCount() { return 0; }
    virtual const char* menuOutputFile(int) { return "null"; }
    virtual IOVDecoderInterface* menuDecodeInterface(int) { return nullptr; }
    virtual COVMuxerContext* menuMuxerContext(int) { return nullptr; }
    virtual void SlideshowCreate();
    virtual int SlideshowCount();
    virtual const char* SlideshowOutputFile(int i);
    virtual COVMuxerContext* SlideshowMuxerContext(int) { return m_muxerContext; }
    virtual IOVDecoderInterface* SlideshowDecodeInterface(int i);
    virtual bool needAutorDVDCreate() { return false; }
    virtual void authorDVD() {}
    virtual bool needBurnDVD() { return false; }
    virtual void BurnDVD() {}
    virtual bool needISO() { return false; }
    virtual void createISO() {}
    virtual void subtitleMenu(int) {}

    // ---- set-up (main thread, before StartTask) ----
    void setSlideshowMuxerContext(COVMuxerContext* context);
    void setLVSlideshowManager(CLVSlideshowManager* manager) { m_slideshowManager = manager; }
    CLVSlideshowManager* getLVSlideshowManager() const { return m_slideshowManager; }
    void setRecordIndexVector(int slideshowIndex);
    void clearRecordIndex();
    std::vector<int> getrecordIndexVector() const;
    int getShowIndex(int i) const;
    // The path is copied.
    void setSlideshowOutputFile(const char* path);
    void clearOutputFile();
    void setConverterFactory(OVTaskConverterFactory factory);

    // ---- control ----
    void startAllVConverter();
    void pauseAllVConverter();
    void stopAllVConverter();
    void stopAllMenuVConverter();
    bool startVConverter(int i);
    bool pauseVConverter(int i);
    int64_t getConverterTotalSize();

    // ---- progress bookkeeping ----
    int* getSlideshowPrecent(int n);
    int* getMenuPercent(int n);
    void resetSlideshowPercent();
    void resetMenuPercent();
    int getSlideshowAllPercent(int n);
    int getMenuAllPercent(int n);
    // Every event of the task and of its DVD components comes through here.
    void taskCallback(OVTaskType type, OVActionType action, int percent, int index);
    static void convertCallback(int message, int percent, int64_t value, int objectId, void* user);

    // True once a conversion of the current run has failed.
    bool conversionFailed() const;
    // Why slideshow i's conversion failed, for the user; empty when it did not.
    std::string slideshowFailure(int i) const;
    // What the run's slideshows could not read: the pictures (their slides
    // came out black), the songs that could not be opened (silent) and those
    // that could not be read to their clips' end, each name once.
    lvexport::UnreadMedia unreadMedia() const;

protected:
    // Ends a blocking later step (authoring) so that StopTask can join.
    virtual void cancelRunningStep() {}

    OVTaskCallback m_callback = nullptr;
    void* m_user = nullptr;
    COVMuxerContext* m_muxerContext = nullptr;
    CLVSlideshowManager* m_slideshowManager = nullptr;

private:
    using Converters = std::vector<IOVTaskConverter*>;
    // Runs the completion test under the lock; signals the event when done.
    void checkCompletionLocked();
    void createConverters(bool menus);
    Converters snapshot(bool menus) const;
    // Slideshow converter i, null outside the list; *none when the list is empty.
    IOVTaskConverter* slideshowConverter(int i, bool* none) const;
    void deleteConverters(Converters& list);
    std::vector<int>& table(bool menus);
    static int minimum(const std::vector<int>& table, int n);

    mutable std::mutex m_lock;
    int m_menuDoneCount = 0;
    int m_finishedCount = 0;
    Converters m_menuConverters;
    Converters m_slideshowConverters;
    // The renderers this run exports the slideshows through, each at its
    // output's size and of the show as it was when the run made it; the
    // preview's renderer is left as it is.
    std::vector<std::unique_ptr<LVSlideshowRenderer>> m_exportRenderers;
    std::vector<int> m_recordIndex;
    std::vector<std::string> m_outputFiles;
    OVEventHandle m_event = nullptr;
    std::vector<int> m_slideshowPercent;
    std::vector<int> m_menuPercent;
    OVTaskConverterFactory m_factory;
    // Converter creation of the current run is still going on: the
    // completion test waits for it (a fast item must not wake the run early).
    bool m_creating = false;
    int m_expectedMenus = 0;
    int m_expectedSlideshows = 0;
    bool m_failed = false;
};
