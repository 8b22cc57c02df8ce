#include "LVSlidePicturesAhead.h"

#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "LVDecodeBudget.h"
#include "LVPicturesAhead.h"
#include "LVResourceSupport.h"
#include "Retouvo.h"

#include <QThread>
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::mutex g_hookMutex;
std::function<void(const std::string&)> g_aheadHook;
// Set while quitting: queued decodes end at once with no picture, so every
// waiter is answered and nothing is left running.
std::atomic<bool> g_aheadStopping{false};

// Decode pictures ahead for every slideshow: one pool for the preview, one
// for exports, each sized by the look-ahead rule (the export's pool again as
// each export sets its frame size).
QThreadPool& aheadPool(bool exporting)
{
    // The pools outlive main; their decodes use the application's picture
    // readers and this file's globals, so they end before the application goes.
    static const bool endsWithTheApplication = [] {
        qAddPostRoutine([] { LVSlidePicturesAhead::stopWorkers(); });
        return true;
    }();
    (void)endsWithTheApplication;
    static QThreadPool* const preview = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(LVAheadPlanFor(false, 0, 0, QThread::idealThreadCount()).workers);
        return p;
    }();
    static QThreadPool* const exports = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(LVAheadPlanFor(true, 720, 480, QThread::idealThreadCount()).workers);
        return p;
    }();
    return exporting ? *exports : *preview;
}

OVFileStamp stampOf(const std::string& path)
{
    OVFileStamp stamp;
    if (!path.empty())
        OVFileStampOf(path.c_str(), &stamp);
    return stamp;
}

} // namespace

void LVSlidePicturesAhead::sizeExportWorkers(int frameWidth, int frameHeight)
{
    aheadPool(true).setMaxThreadCount(
        LVAheadPlanFor(true, frameWidth, frameHeight, QThread::idealThreadCount()).workers);
}

void LVSlidePicturesAhead::raiseStop()
{
    g_aheadStopping = true;
    LVDecodeBudget::shared().wakeWaiters();
}

void LVSlidePicturesAhead::stopWorkers()
{
    // Running decodes end too, with no picture.
    raiseStop();
    aheadPool(false).waitForDone();
    aheadPool(true).waitForDone();
    g_aheadStopping = false;
}

void LVSlidePicturesAhead::setDecodeHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_aheadHook = std::move(hook);
}

std::shared_future<QImage> LVSlidePicturesAhead::request(const COVList& track, CLVRcLibrary* library, int index,
                                                         const LVPictureSizes& sizes)
{
    auto* slide = static_cast<CLVPictrueSlide*>(track.GetObject(index));
    if (!slide || slide->getType() != LV_RESOURCE_PICTURE || !library)
        return {};
    CLVResource* r = library->getResourceByID(slide->getID());
    CLVRcContext* ctx = r ? r->getContext() : nullptr;
    if (!ctx)
        return {};
    const QSize output = sizes.frame;
    const std::string edits = LVEditHistoryXml(slide->getImageContext());
    const std::string path = dynamic_cast<CLVPictrueRcContext*>(ctx) ? ctx->fullPath() : std::string();
    std::string key = path + '\n' + LVFileStampKey(stampOf(path)) + '\n' + std::to_string(sizes.decode.width()) + 'x'
        + std::to_string(sizes.decode.height()) + '\n' + std::to_string(output.width()) + 'x'
        + std::to_string(output.height()) + '\n' + std::to_string(sizes.pixelAspect) + '\n' + edits;
    if (path.empty())
        key += "\n" + std::to_string(reinterpret_cast<uintptr_t>(ctx));
    auto found = m_ahead.find(slide);
    if (found != m_ahead.end() && found->second.key == key)
        return found->second.picture;

    std::shared_future<QImage> picture;
    if (path.empty()) {
        // A picture that is no file (a built-in one): edited here, it is small.
        double scale = 1.0;
        const QImage source = ctx->getThumbnail(&scale);
        const QImage edited = source.isNull() ? QImage() : Retouvo_CreateImageByContext(source, slide->getImageContext(), nullptr, scale);
        std::promise<QImage> done;
        done.set_value(LVFitPictureToFrame(edited, output, sizes.pixelAspect));
        picture = done.get_future().share();
    } else {
        // The worker gets copies of everything, the edit history's orders too.
        std::shared_ptr<const CRetouvoContext> history = slide->getImageContext()->clone();
        auto task = std::make_shared<std::packaged_task<QImage()>>([path, history, frame = sizes.decode, output,
                                                                    pixelAspect = sizes.pixelAspect] {
            if (g_aheadStopping.load())
                return QImage();
            std::function<void(const std::string&)> hook;
            {
                std::lock_guard<std::mutex> lock(g_hookMutex);
                hook = g_aheadHook;
            }
            if (hook)
                hook(path);
            // What is shown or written next: its decode goes before the thumbnails'.
            const LVDecodeBudget::Foreground next;
            return LVRenderEditedPicture(path, history.get(), frame, output, pixelAspect, &g_aheadStopping);
        });
        picture = task->get_future().share();
        aheadPool(sizes.exporting).start([task] { (*task)(); });
    }
    m_ahead[slide] = Ahead{key, picture};
    return picture;
}

void LVSlidePicturesAhead::schedule(const COVList& track, CLVRcLibrary* library, int from, const LVPictureSizes& sizes)
{
    const int count = track.GetCount();
    if (from < 0 || from >= count)
        return;
    const int wanted =
        LVAheadPlanFor(sizes.exporting, sizes.frame.width(), sizes.frame.height(), QThread::idealThreadCount()).pictures;
    auto* current = static_cast<CLVSlide*>(track.GetObject(from));
    const int64_t horizon = current->getBeginTime().getTime() + current->getSlideKeepTime().getTime() + 2000;
    int last = from;
    for (int i = from; i < count && i < from + std::max(8, wanted + 1); ++i) {
        auto* s = static_cast<CLVSlide*>(track.GetObject(i));
        if (i > from + 1 && i - from > wanted && s->getBeginTime().getTime() >= horizon)
            break;
        request(track, library, i, sizes);
        last = i;
    }
    // Pictures of slides already shown go.
    for (auto it = m_ahead.begin(); it != m_ahead.end();) {
        const int at = track.IndexOfObject(it->first);
        if (at < from || at > last)
            it = m_ahead.erase(it);
        else
            ++it;
    }
}

std::shared_future<QImage> LVSlidePicturesAhead::notReady(const COVList& track, CLVRcLibrary* library, int index,
                                                          const LVPictureSizes& sizes)
{
    std::shared_future<QImage> f = request(track, library, index, sizes);
    if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return f;
    return {};
}
