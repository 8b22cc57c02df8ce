/*
 * Runs an export on a worker thread: menu pages and slideshows are converted to files, then the
 * result can be authored, burned or written as an image. StartTask prepares the event and resets
 * the tables, and the thread creates one converter per item and then sleeps on the event.
 * Converters report through convertCallback to taskCallback, which updates the percentages, tells
 * the owner and wakes the thread once all of them have ended. m_lock guards the lists, tables,
 * counters and event; it is released around calls that may report back. StopTask ends the thread
 * before it deletes the converters, and the renderers they pull from go last.
 */
#include "COVCreateTask.h"

#include "OVCodecs/COVDVDMuxerContext.h"

#include <algorithm>
#include <climits>

namespace {

// Starting length of both percentage tables; they grow when more items are asked for or reported.
constexpr int kInitialTable = 10;

// Puts a COVVideoConverter behind the interface the task drives, so that setConverterFactory can
// supply another kind. The converter is held by value, so deleting the adapter also runs the
// converter's destructor, which deleteConverters relies on.
class VideoConverterAdapter : public IOVTaskConverter {
public:
    VideoConverterAdapter(OVConverterCallback callback, int objectId, void* user) : m_converter(callback, objectId, user) {}
    bool setMuxerContext(const COVMuxerContext* context) override { return m_converter.setMuxerContext(context); }
    bool addMergeDecoder(IOVDecoderInterface* source) override { return m_converter.addMergeDecoder(source); }
    bool setOutFile(const char* path) override { return m_converter.setOutFile(path); }
    bool startConverter() override { return m_converter.startConverter(); }
    bool pauseConverter() override { return m_converter.pauseConverter(); }
    bool stopConverter() override { return m_converter.stopConverter(); }
    int getConverterState() const override { return m_converter.getConverterState(); }
    int64_t estimateOutFileSize() const override { return m_converter.estimateOutFileSize(); }
    std::string getLastError() const override { return m_converter.getLastError(); }

private:
    COVVideoConverter m_converter;
};

// The frames a converter writes for this context: their size (empty when it
// writes the source's own size) and the shape they are shown at (0: square
// pixels; a DVD or a TV format is shown at 4:3 or 16:9 whatever its size).
struct OutputFrames {
    QSize size;
    double displayAspect = 0.0;
};

// Works out the frame size and shape from the context alone. An invalid size, from a missing
// context or resolution, tells createConverters to use the standard frame size.
OutputFrames outputFrames(const COVMuxerContext* context)
{
    if (!context)
        return {};
    const COVEncodecContext* video = context->getUsedVideoCodec();
    if (context->getMuxerID() == OV_MUXER_ID_DVD) {
        bool pal = false;
        bool wide = false; // a plain context naming the DVD container is 4:3, as the converter writes it
        if (const auto* dvd = dynamic_cast<const COVDVDMuxerContext*>(context)) {
            pal = dvd->getUsedNorm() == COVDVDMuxerContext::kNormPAL;
            wide = dvd->getUsedPixAspect() == COVDVDMuxerContext::kAspect16x9;
        } else if (const OVRational* rate = video ? video->getUsedFramerate() : nullptr) {
            // Without DVD settings the norm follows the frame rate: 25/1 or 50/2 equals 25 exactly
            // and gives 576 lines, while 30000/1001 does not (25 * 1001 is 25025) and gives 480.
            pal = rate->second > 0 && rate->first == 25 * rate->second;
        }
        return {QSize(720, pal ? 576 : 480), wide ? 16.0 / 9.0 : 4.0 / 3.0};
    }
    const OVRational* r = video ? video->getUsedResolution() : nullptr;
    if (!r || r->first <= 0 || r->second <= 0)
        return {};
    // A TV format is shown at its own shape (4:3 or 16:9), like a DVD.
    const bool shaped = video->getDisplayAspectWidth() > 0 && video->getDisplayAspectHeight() > 0;
    // Clearing the lowest bit rounds an odd side down to an even one: 853 x 480 becomes 852 x 480.
    // A side of 1 becomes 0, which the caller treats as no size.
    return {QSize(r->first & ~1, r->second & ~1),
            shaped ? double(video->getDisplayAspectWidth()) / video->getDisplayAspectHeight() : 0.0};
}

// Menu pages and slideshows share one id space: a menu's upper 16 bits are all ones and its page
// number sits in the lower 16. 0xFFFF0002 is page 2, and 0x00000002 is slideshow 2.
bool isMenuObject(int objectId)
{
    return (static_cast<unsigned int>(objectId) & 0xFFFF0000u) == 0xFFFF0000u;
}

} // namespace

// The caller of the returned factory owns the converter it makes; the task frees it in
// deleteConverters.
OVTaskConverterFactory OVDefaultConverterFactory()
{
    return [](OVConverterCallback callback, int objectId, void* user) -> IOVTaskConverter* {
        return new VideoConverterAdapter(callback, objectId, user);
    };
}

COVCreateTask::COVCreateTask() : COVCreateTask(nullptr, nullptr) {}

COVCreateTask::COVCreateTask(OVTaskCallback callback, void* user)
    : m_callback(callback),
      m_user(user),
      m_slideshowPercent(kInitialTable, 0),
      m_menuPercent(kInitialTable, 0),
      m_factory(OVDefaultConverterFactory())
{
}

COVCreateTask::~COVCreateTask()
{
    // Named with its class because any derived part of the object is already gone here, so this
    // class's own version is the one that runs.
    COVCreateTask::StopTask();
}

// ---- set-up ----------------------------------------------------------------

void COVCreateTask::setSlideshowMuxerContext(COVMuxerContext* context)
{
    // A null context is ignored and leaves the earlier one in place.
    if (context)
        m_muxerContext = context;
}

void COVCreateTask::setRecordIndexVector(int slideshowIndex)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The position in this list is the converter's number, and the value is the show's index in
    // the manager. Output files are matched by the same position, so both lists must be filled in
    // the same order.
    m_recordIndex.push_back(slideshowIndex);
}

void COVCreateTask::clearRecordIndex()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_recordIndex.clear();
}

std::vector<int> COVCreateTask::getrecordIndexVector() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_recordIndex;
}

int COVCreateTask::getShowIndex(int i) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return (i >= 0 && static_cast<size_t>(i) < m_recordIndex.size()) ? m_recordIndex[i] : -1;
}

void COVCreateTask::setSlideshowOutputFile(const char* path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A null path is stored as an empty one, so that the paths after it keep their positions.
    m_outputFiles.emplace_back(path ? path : "");
}

void COVCreateTask::clearOutputFile()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_outputFiles.clear();
}

void COVCreateTask::setConverterFactory(OVTaskConverterFactory factory)
{
    // An empty factory brings back the default, so m_factory can always be called. The worker
    // thread reads it without the lock, so set it before StartTask.
    m_factory = factory ? std::move(factory) : OVDefaultConverterFactory();
}

int COVCreateTask::SlideshowCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The number of recorded shows decides how many slideshow converters are made; the number of
    // output files does not.
    return static_cast<int>(m_recordIndex.size());
}

const char* COVCreateTask::SlideshowOutputFile(int i)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (i < 0 || static_cast<size_t>(i) >= m_outputFiles.size())
        return nullptr;
    return m_outputFiles[i].c_str();
}

IOVDecoderInterface* COVCreateTask::SlideshowDecodeInterface(int i)
{
    // Goes from the converter's number to the show's index: with recorded indexes 4 and 1, item 0
    // is show 4 and item 1 is show 1.
    const int index = getShowIndex(i);
    if (index < 0 || !m_slideshowManager)
        return nullptr;
    return m_slideshowManager->getSlideshowByIndex(index);
}

// ---- run -------------------------------------------------------------------

bool COVCreateTask::StartTask()
{
    if (IsRunning())
        return false;
    // An ended run still has to be joined before the thread can be started again.
    JoinThread(); // reap an ended run
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_event)
            OVMacDeleteEvent(m_event);
        m_event = OVMacCreateEvent(true, false, nullptr);
        // Set before the thread starts: while it is true, checkCompletionLocked does nothing, so a
        // first item that ends quickly cannot wake the run before the others exist.
        m_creating = true;
        m_failed = false;
        m_expectedMenus = m_expectedSlideshows = 0;
    }
    resetMenuPercent();
    resetSlideshowPercent();
    if (!startThread(nullptr, 0, 0)) {
        std::lock_guard<std::mutex> hold(m_lock);
        OVMacDeleteEvent(m_event);
        m_event = nullptr;
        return false;
    }
    return true;
}

// The thread's body. Menus are created before slideshows, but their conversions are not waited for
// in between: the single wait below covers both.
void COVCreateTask::Execute(void*)
{
    if (needCreateMenu() && !IsStopRequested())
        createMenu();
    if (!IsStopRequested())
        SlideshowCreate();
    OVEventHandle event = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_creating = false;
        checkCompletionLocked(); // everything may have ended already, or nothing was to convert
        // The handle is copied so that the wait happens without the lock, which the reports need
        // in order to set the event. Only this thread deletes the event while a run is on.
        event = m_event;
    }
    if (event)
        OVMacWaitForSingleEvent(event, OV_INFINITE);

    // The later steps only follow a run in which every conversion completed.
    const bool go = !IsStopRequested() && !conversionFailed();
    if (go && needAutorDVDCreate())
        authorDVD();
    // Stop and failure are asked again before each later step, because a stop may arrive while the
    // one before it is at work.
    if (go && !IsStopRequested() && !conversionFailed() && needBurnDVD()) {
        COVObject::LogMessage(OV_LOG_INFO, "LV:DVD Burn Start.\n");
        BurnDVD();
    }
    if (go && !IsStopRequested() && !conversionFailed() && needISO())
        createISO();

    // Cleared under the lock, so that StopTask or a late report finds either a live event or null.
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_event) {
        OVMacDeleteEvent(m_event);
        m_event = nullptr;
    }
}

// Makes, lists and starts one converter per item, after removing those of an earlier run. A stop
// request ends the loop early and leaves the list shorter than the expected count.
void COVCreateTask::createConverters(bool menus)
{
    const int n = menus ? menuCount() : SlideshowCount();
    Converters old;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The old list is taken out under the lock but deleted after it is released: a converter's
        // destructor waits for its running report, and that report may itself be waiting for the
        // lock.
        old.swap(menus ? m_menuConverters : m_slideshowConverters);
        if (menus) {
            m_menuDoneCount = 0;
            m_expectedMenus = n;
        } else {
            m_expectedSlideshows = n;
        }
    }
    deleteConverters(old);
    if (!menus) {
        // No converter pulls from an earlier run's renderers any more.
        std::vector<std::unique_ptr<LVSlideshowRenderer>> done;
        // Declared after the vector, so the lock is released first and the old renderers are
        // destroyed without it.
        std::lock_guard<std::mutex> hold(m_lock);
        done.swap(m_exportRenderers);
    }
    for (int i = 0; i < n && !IsStopRequested(); ++i) {
        // The id comes back with every report, and convertCallback splits it into kind and number
        // again.
        const int id = menus ? (i | kOVMenuObjectFlag) : i;
        IOVTaskConverter* converter = m_factory(&COVCreateTask::convertCallback, id, this);
        IOVDecoderInterface* source = menus ? menuDecodeInterface(i) : SlideshowDecodeInterface(i);
        COVMuxerContext* context = menus ? menuMuxerContext(i) : SlideshowMuxerContext(i);
        // A slideshow is exported through a renderer of its own, at the
        // output's size: its pictures are not scaled twice, and the preview
        // keeps its own frames meanwhile. It renders the show as it is now:
        // later edits reach the preview, not this file.
        if (auto* show = menus ? nullptr : dynamic_cast<CLVSlideshow*>(source)) {
            std::unique_ptr<LVSlideshowRenderer> renderer = LVSlideshowRenderer::frozen(*show);
            const OutputFrames frames = outputFrames(context);
            // "As the source" is the show's own 720 x 480.
            if (frames.size.isValid() && !frames.size.isEmpty())
                renderer->setFrameSize(frames.size, frames.displayAspect);
            else
                renderer->setStandardFrameSize();
            // From here the converter pulls from the renderer and not from the show, so the
            // renderer is kept in m_exportRenderers until the converter has been deleted.
            source = renderer.get();
            std::lock_guard<std::mutex> hold(m_lock);
            m_exportRenderers.push_back(std::move(renderer));
        }
        converter->setMuxerContext(context);
        converter->addMergeDecoder(source);
        converter->setOutFile(menus ? menuOutputFile(i) : SlideshowOutputFile(i));
        {
            // Listed before it is started, so that a report from inside startConverter already
            // counts this converter.
            std::lock_guard<std::mutex> hold(m_lock);
            (menus ? m_menuConverters : m_slideshowConverters).push_back(converter);
        }
        // Not under the lock: a converter may report from inside this call.
        converter->startConverter();
    }
}

void COVCreateTask::createMenu()
{
    createConverters(true);
}

void COVCreateTask::SlideshowCreate()
{
    createConverters(false);
}

// Must be called without m_lock, since deleting waits for reports that take it. All are told to
// stop before the first is deleted, so the others can wind down during that wait.
void COVCreateTask::deleteConverters(Converters& list)
{
    for (IOVTaskConverter* converter : list)
        converter->stopConverter();
    // The destructor waits for a report that is running, so none reaches the task later.
    for (IOVTaskConverter* converter : list)
        delete converter;
    list.clear();
}

// May be called with or without a run; the converters and renderers of an ended run are freed too.
// Each step depends on the one before: wake the thread, join it, delete the converters, then free
// the renderers.
void COVCreateTask::StopTask()
{
    const bool running = GetThreadHandle() != nullptr;
    if (running) {
        RequestStop();
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Execute may be asleep on this event with no further report to come; setting it lets
            // the thread see the stop request and end.
            if (m_event)
                OVMacSetEvent(m_event);
        }
        cancelRunningStep();
    }
    // The thread first, so that it creates no converter after the lists are emptied.
    if (running)
        JoinThread();
    Converters menus, slideshows;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        menus.swap(m_menuConverters);
        slideshows.swap(m_slideshowConverters);
    }
    deleteConverters(slideshows);
    deleteConverters(menus);
    // Nothing pulls from the export's renderers any more.
    std::vector<std::unique_ptr<LVSlideshowRenderer>> renderers;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        renderers.swap(m_exportRenderers);
    }
}

// Gathers, without repeats, the names of media the export's renderers could not read fully. The
// renderers outlive the run for this, so ask before StopTask or the next slideshow creation, after
// which the answer is empty.
lvexport::UnreadMedia COVCreateTask::unreadMedia() const
{
    lvexport::UnreadMedia unread;
    const auto add = [](std::vector<std::string>& names, const std::vector<std::string>& more) {
        for (const std::string& name : more)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    };
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& renderer : m_exportRenderers) {
        add(unread.pictures, renderer->unreadablePictures());
        add(unread.songs, renderer->unreadableSongs());
        add(unread.songsCutShort, renderer->songsNotReadToEnd());
    }
    // A song named as not opened is not named again.
    std::erase_if(unread.songsCutShort, [&](const std::string& name) {
        return std::find(unread.songs.begin(), unread.songs.end(), name) != unread.songs.end();
    });
    return unread;
}

// ---- control ---------------------------------------------------------------

COVCreateTask::Converters COVCreateTask::snapshot(bool menus) const
{
    // Copies the pointers, not the converters: the task still owns them, and createConverters or
    // StopTask deletes them.
    std::lock_guard<std::mutex> hold(m_lock);
    return menus ? m_menuConverters : m_slideshowConverters;
}

// The converters are called outside the lock: one may report from inside a call.
void COVCreateTask::startAllVConverter()
{
    for (IOVTaskConverter* converter : snapshot(false))
        converter->startConverter();
}

void COVCreateTask::pauseAllVConverter()
{
    for (IOVTaskConverter* converter : snapshot(false))
        converter->pauseConverter();
}

void COVCreateTask::stopAllVConverter()
{
    for (IOVTaskConverter* converter : snapshot(false))
        converter->stopConverter();
}

void COVCreateTask::stopAllMenuVConverter()
{
    for (IOVTaskConverter* converter : snapshot(true))
        converter->stopConverter();
}

// Apart from the converter it tells whether there are none at all, so that callers can treat an
// empty list differently from a wrong number.
IOVTaskConverter* COVCreateTask::slideshowConverter(int i, bool* none) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    *none = m_slideshowConverters.empty();
    if (i < 0 || static_cast<size_t>(i) >= m_slideshowConverters.size())
        return nullptr;
    return m_slideshowConverters[i];
}

std::string COVCreateTask::slideshowFailure(int i) const
{
    bool none = false;
    IOVTaskConverter* converter = slideshowConverter(i, &none);
    // Empty when the number has no converter, as well as when the converter has no error text to
    // give.
    return converter ? converter->getLastError() : std::string();
}

bool COVCreateTask::startVConverter(int i)
{
    bool none = false;
    IOVTaskConverter* converter = slideshowConverter(i, &none);
    // With no converters there is nothing to start, and that counts as success; a number outside a
    // filled list is a failure. pauseVConverter answers the same way.
    return none || (converter && converter->startConverter());
}

bool COVCreateTask::pauseVConverter(int i)
{
    bool none = false;
    IOVTaskConverter* converter = slideshowConverter(i, &none);
    return none || (converter && converter->pauseConverter());
}

int64_t COVCreateTask::getConverterTotalSize()
{
    std::lock_guard<std::mutex> hold(m_lock);
    int64_t total = 0;
    for (IOVTaskConverter* converter : m_slideshowConverters)
        total += converter->estimateOutFileSize();
    for (IOVTaskConverter* converter : m_menuConverters)
        total += converter->estimateOutFileSize();
    return total;
}

// ---- bookkeeping -----------------------------------------------------------

std::vector<int>& COVCreateTask::table(bool menus)
{
    // Returns the table itself, so the caller must hold m_lock for as long as it uses it.
    return menus ? m_menuPercent : m_slideshowPercent;
}

int* COVCreateTask::getSlideshowPrecent(int n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Grows the table to n entries, the new ones at 0; a smaller n leaves it as it is.
    if (n > static_cast<int>(m_slideshowPercent.size()))
        m_slideshowPercent.resize(n, 0);
    return m_slideshowPercent.data();
}

int* COVCreateTask::getMenuPercent(int n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (n > static_cast<int>(m_menuPercent.size()))
        m_menuPercent.resize(n, 0);
    return m_menuPercent.data();
}

void COVCreateTask::resetSlideshowPercent()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::fill(m_slideshowPercent.begin(), m_slideshowPercent.end(), 0);
}

void COVCreateTask::resetMenuPercent()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::fill(m_menuPercent.begin(), m_menuPercent.end(), 0);
}

// Overall progress is that of the slowest item: 100, 40 and 70 give 40. Only the first n values
// count, because the table's spare entries stay at 0 and would hold the result there. No items
// give 0.
int COVCreateTask::minimum(const std::vector<int>& values, int n)
{
    if (n < 1)
        return 0;
    n = std::min<int>(n, static_cast<int>(values.size()));
    if (n < 1)
        return 0;
    return *std::min_element(values.begin(), values.begin() + n);
}

int COVCreateTask::getSlideshowAllPercent(int n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return minimum(m_slideshowPercent, n);
}

int COVCreateTask::getMenuAllPercent(int n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return minimum(m_menuPercent, n);
}

bool COVCreateTask::conversionFailed() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Once set by a failed item this stays true until the next StartTask, even if the other items
    // complete.
    return m_failed;
}

// Entry point for the converters' reports; user is the task that createConverters passed to the
// factory. Messages other than these four are dropped.
void COVCreateTask::convertCallback(int message, int percent, int64_t, int objectId, void* user)
{
    auto* task = static_cast<COVCreateTask*>(user);
    if (!task)
        return;
    const OVTaskType type = isMenuObject(objectId) ? OV_TASK_MENU : OV_TASK_SLIDESHOW;
    const int index = objectId & 0xFFFF;
    switch (message) {
    case OV_CONVERTER_MSG_STARTED: task->taskCallback(type, OV_ACTION_STARTED, percent, index); break;
    case OV_CONVERTER_MSG_PROGRESS: task->taskCallback(type, OV_ACTION_PROGRESS, percent, index); break;
    case OV_CONVERTER_MSG_COMPLETE: task->taskCallback(type, OV_ACTION_COMPLETE, percent, index); break;
    case OV_CONVERTER_MSG_FAILED: task->taskCallback(type, OV_ACTION_FAILED, percent, index); break;
    default: break;
    }
}

// Records a report, passes it on to the owner and then checks whether the run is over. The order
// matters: the owner hears of an item's end before the waiting thread can be woken by it.
void COVCreateTask::taskCallback(OVTaskType type, OVActionType action, int percent, int index)
{
    if (!m_callback)
        return;
    const bool item = type == OV_TASK_MENU || type == OV_TASK_SLIDESHOW;
    int allPercent = 0;
    if (item) {
        std::lock_guard<std::mutex> hold(m_lock);
        const bool menus = type == OV_TASK_MENU;
        // Counts the converters listed so far, so while they are still being created the overall
        // figure covers only those and may fall when another is added.
        const int count = static_cast<int>((menus ? m_menuConverters : m_slideshowConverters).size());
        std::vector<int>& values = table(menus);
        if (action == OV_ACTION_PROGRESS || action == OV_ACTION_COMPLETE) {
            if (count > static_cast<int>(values.size()))
                values.resize(count, 0);
            if (index >= 0 && static_cast<size_t>(index) < values.size())
                values[index] = action == OV_ACTION_COMPLETE ? 100 : percent;
        }
        // A start report carries 0 as the overall figure, whatever the other items have reached.
        if (action != OV_ACTION_STARTED)
            allPercent = minimum(values, count);
        if (action == OV_ACTION_FAILED)
            m_failed = true;
    }
    // Called without the lock, so the owner may ask this task for its percentages or state from
    // inside the callback.
    m_callback(type, action, percent, index, m_user, allPercent);

    if (!item || (action != OV_ACTION_COMPLETE && action != OV_ACTION_FAILED))
        return;
    // A completed page gets its subpicture now, on this thread; a failed one
    // still counts, so the run wakes and ends.
    if (type == OV_TASK_MENU && action == OV_ACTION_COMPLETE && !conversionFailed())
        subtitleMenu(index);
    // Counted only after subtitleMenu has returned, so the thread does not go on to authoring
    // while a page's subpicture is still being added.
    std::lock_guard<std::mutex> hold(m_lock);
    if (type == OV_TASK_MENU)
        ++m_menuDoneCount;
    checkCompletionLocked();
}

// Sets the event once every expected item has ended. The caller must hold m_lock. It runs after
// each final report and once when creation is over, so a converter must already be in an ended
// state when it sends its last report.
void COVCreateTask::checkCompletionLocked()
{
    if (m_creating || !m_event)
        return;
    auto ended = [this](const Converters& list, int expected) {
        // A list cut short by a stop request never counts as ended; StopTask sets the event itself
        // in that case.
        if (static_cast<int>(list.size()) < expected)
            return false;
        m_finishedCount = 0;
        for (IOVTaskConverter* converter : list)
            if (converter->getConverterState() > 3)
                ++m_finishedCount;
        const bool all = m_finishedCount == static_cast<int>(list.size());
        m_finishedCount = 0;
        return all;
    };
    const bool menusDone = !needCreateMenu() || ended(m_menuConverters, m_expectedMenus);
    const bool slideshowsDone = ended(m_slideshowConverters, m_expectedSlideshows);
    // The states alone are not enough for menus: a page's converter can have ended while its
    // report is still busy with the subpicture, so the number of finished reports must match as
    // well.
    if (menusDone && slideshowsDone && m_menuDoneCount == static_cast<int>(m_menuConverters.size()))
        OVMacSetEvent(m_event);
}
