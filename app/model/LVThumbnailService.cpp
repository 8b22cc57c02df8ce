/*
 * Turns a subject (a file, an edited file, a colour or a transition) into a small picture,
 * answered from memory or made on a worker thread. The main thread owns the maps of kept, awaited
 * and failed pictures; workers get copies of the subject and hand their results back to the main
 * thread, where deliver() stores them and runs the callbacks. Files go through askFile(), which
 * gathers sizes into one job, thumbnailsOfFile(), which makes them, and deliverFile(), which
 * starts another job for sizes that came late. The stop flag is shared by both sides and keeps
 * cancelled work from counting as failed.
 */
#include "LVThumbnailService.h"

#include "CLVColorSlide.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "CSegueloDecode.h"
#include "LVDecodeBudget.h"
#include "LVResourceSupport.h"
#include "Retouvo.h"

#include "OVUI/OVMainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>


#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

std::mutex g_observerMutex;
std::function<void(const std::string&)> g_observer;

// Copies the observer under the lock and calls it after the lock is released, so an observer may
// itself call setDecodeObserver() and a slow one does not hold up other workers.
void observeDecode(const std::string& path)
{
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard<std::mutex> lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(path);
}

// Only ever shrinks: a null picture or one already within size in both directions comes back as it
// is. A 4000 x 3000 picture asked at 128 becomes 128 x 96.
QImage fitWithin(const QImage& img, int size)
{
    if (img.isNull() || size <= 0 || (img.width() <= size && img.height() <= size))
        return img;
    return img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A size of 128 gives 128 x 85; the lower bound of 1 matters at size 1, where 1 * 2 / 3 is 0 and
// the image would be null.
QImage drawColor(const QColor& color, int size)
{
    // The frame's 3:2 shape.
    QImage img(std::max(1, size), std::max(1, size * 2 / 3), QImage::Format_RGB32);
    img.fill(QColor(color.red(), color.green(), color.blue()));
    return img;
}

// Seeks to 5000000 of a length of 10000000, so the thumbnail shows the transition half way
// through. A null result makes the caller report a failure.
QImage drawTransition(int index, int size)
{
    CSegueloDecode source(index);
    source.setLength(10000000);
    source.SeekMediaFile(5000000);
    COVVideoFrame* frame = source.GetNextVideoFrame();
    if (!frame)
        return QImage();
    QImage img = frame->ConvertToCGImage();
    frame->SignalSemaSucceed();
    return fitWithin(img, size);
}

// Every size of one file, in the order asked: each from the side the disk
// cache keeps it at (or a larger one kept), the rest from one decode at the
// largest of them, stored at each of their sides.
std::vector<QImage> thumbnailsOfFile(const LVThumbnailSubject& what, const std::vector<int>& sizes,
                                     const LVThumbnailDiskCache& disk, bool* failed,
                                     const std::atomic<bool>* stop)
{
    const std::string& path = what.path();
    // Failures from earlier runs end here without a decode. The empty vector is allowed:
    // deliverFile() takes the missing pictures as null.
    if (disk.isMarkedFailed(path, what.stamp())) {
        *failed = true;
        return {};
    }
    // Misses are kept as well as hits, so several sizes needing the same side read its cache file
    // once.
    std::map<int, QImage> stored; // by side, as read (null: not there)
    auto storedFrom = [&](int side) {
        // Asking for one pixel more steps to the next side: 128, 256, 512, 1024, then 0, which
        // ends the loop.
        for (int larger = side; larger; larger = LVThumbnailDiskCache::sideFor(larger + 1)) {
            auto it = stored.find(larger);
            if (it == stored.end())
                it = stored.emplace(larger, disk.read(path, what.stamp(), larger)).first;
            if (!it->second.isNull())
                return it->second;
        }
        return QImage();
    };
    std::vector<QImage> out(sizes.size());
    // The longest side still to be decoded; 0 means that the cache served them all. If 100 and 300
    // are both missing, their sides are 128 and 512 and the target is 512. A size above 1024 has
    // no side and counts as itself.
    int target = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int side = LVThumbnailDiskCache::sideFor(sizes[i]);
        const QImage cached = side ? storedFrom(side) : QImage();
        if (!cached.isNull())
            out[i] = fitWithin(cached, sizes[i]);
        else
            target = std::max(target, side ? side : sizes[i]);
    }
    if (!target)
        return out;
    observeDecode(path);
    // Sized from the header alone, once the file's parts were found to fit it.
    const QSize full = LVPictureFileSize(path.c_str());
    QImage picture;
    if (full.isValid()) {
        // A camera's own small copy, when large enough and of the same shape
        // (some are letterboxed), saves decoding the photo.
        const QImage embedded = LVLoadEmbeddedThumbnail(path.c_str(), target);
        // The shapes are compared as width over height: a 160 x 120 copy (1.33) of a 6000 x 4000
        // photo (1.5) differs by 0.17 and is refused.
        if (!embedded.isNull()
            && std::abs(double(embedded.width()) / embedded.height() - double(full.width()) / full.height()) < 0.02)
            picture = embedded;
    }
    // Too large or damaged files are refused there, from the header, with a log line.
    if (picture.isNull())
        picture = LVLoadCGImageReduced(path.c_str(), full.isValid() ? LVReductionForSide(full, target) : 1, nullptr,
                                       stop);
    // Stopped: nothing is known of the file.
    if (stop->load())
        return {};
    // Must come after the stop check: a cancelled decode may also end with a null picture, and the
    // mark made here stays on disk beyond this run.
    if (picture.isNull()) {
        *failed = true;
        disk.markFailed(path, what.stamp());
        return {};
    }
    // The remaining sizes are made from this reduced picture rather than from the full decode,
    // which keeps the later scalings cheap.
    const QImage top = fitWithin(picture, target);
    std::map<int, QImage> made; // by side
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (!out[i].isNull())
            continue;
        const int side = LVThumbnailDiskCache::sideFor(sizes[i]);
        if (!side) {
            out[i] = fitWithin(top, sizes[i]);
            continue;
        }
        // Sizes sharing a side share one thumbnail and one write: 100 and 120 both use the 128
        // entry. The reference points into the map, so filling thumb fills the entry.
        QImage& thumb = made[side];
        if (thumb.isNull()) {
            thumb = fitWithin(top, side);
            // The result is not checked, since the picture is delivered either way; a failed write
            // only means that nothing new was stored for later.
            disk.write(path, what.stamp(), side, thumb);
        }
        out[i] = fitWithin(thumb, sizes[i]);
    }
    return out;
}

// Unlike plain files, neither the result nor a failure goes to the disk cache, whose entries stand
// for the unedited file.
QImage thumbnailOfEditedFile(const LVThumbnailSubject& what, int size, bool* failed, const std::atomic<bool>* stop)
{
    observeDecode(what.path());
    if (!what.history()) {
        *failed = true;
        return QImage();
    }
    // Decoded for a frame of the size asked, so small thumbnails stay cheap.
    const QImage edited =
        LVRenderEditedPicture(what.path(), what.history().get(), QSize(size, size), QSize(size, size), 1.0, stop);
    if (edited.isNull())
        *failed = true;
    return edited;
}

} // namespace

// ---- LVThumbnailSubject ----------------------------------------------------

LVThumbnailSubject LVThumbnailSubject::file(const std::string& path)
{
    LVThumbnailSubject s;
    if (path.empty())
        return s;
    s.m_kind = File;
    s.m_path = path;
    // The stamp becomes part of key(), so a subject made after the file changed has a new key and
    // does not meet the old picture or failure in memory.
    OVFileStampOf(path.c_str(), &s.m_stamp);
    return s;
}

LVThumbnailSubject LVThumbnailSubject::resource(const CLVResource* resource)
{
    if (!resource)
        return {};
    switch (resource->getType()) {
    case LV_RESOURCE_PICTURE:
        return resource->getContext() ? file(resource->getContext()->fullPath()) : LVThumbnailSubject();
    case LV_RESOURCE_EFFECT: {
        const int index = LVTransitionCatalogueIndex(resource->getID());
        return index >= 0 ? transition(index) : LVThumbnailSubject();
    }
    default:
        return {};
    }
}

// The library is asked first; an ID it does not hold may still name a transition of the catalogue.
// A resource that is found decides alone, even if it gives the none subject.
LVThumbnailSubject LVThumbnailSubject::resource(const CLVRcLibrary* library, const char* id)
{
    if (!library || !id)
        return {};
    if (CLVResource* r = library->getResourceByID(id))
        return resource(r);
    const int index = LVTransitionCatalogueIndex(id);
    return index >= 0 ? transition(index) : LVThumbnailSubject();
}

LVThumbnailSubject LVThumbnailSubject::slide(const CLVRcLibrary* library, const CLVSlide* slide)
{
    if (!slide)
        return {};
    if (slide->getType() == LV_RESOURCE_COLOR) {
        // The cast relies on the type checked just above. A colour slide with no colour set is
        // shown black.
        const auto* c = static_cast<const CLVColorSlide*>(slide);
        return c->hasColor() ? color(c->getColor()) : color(Qt::black);
    }
    const auto* picture = dynamic_cast<const CLVPictrueSlide*>(slide);
    if (!picture || slide->getType() != LV_RESOURCE_PICTURE)
        return {};
    LVThumbnailSubject s = resource(library, slide->getID());
    if (s.m_kind != File)
        return s;
    // Without edits the subject stays a plain file, so it shares the thumbnails and the disk cache
    // of its resource.
    s.m_edits = LVEditHistoryXml(picture->getImageContext());
    if (!s.m_edits.empty()) {
        s.m_kind = EditedFile;
        // A clone, because the worker reads the history later, while the main thread may go on
        // editing the slide's own.
        s.m_history = picture->getImageContext()->clone();
    }
    return s;
}

LVThumbnailSubject LVThumbnailSubject::color(const QColor& color)
{
    LVThumbnailSubject s;
    s.m_kind = Color;
    s.m_color = color.isValid() ? color : QColor(Qt::black);
    return s;
}

LVThumbnailSubject LVThumbnailSubject::transition(int catalogueIndex)
{
    LVThumbnailSubject s;
    if (catalogueIndex < 0)
        return s;
    s.m_kind = Transition;
    s.m_transition = catalogueIndex;
    return s;
}

// The first letter keeps the kinds apart, and request() appends the size: transition 3 at 128
// pixels is "t|3@128". Colours are named without alpha, matching drawColor(), which ignores it.
std::string LVThumbnailSubject::key() const
{
    switch (m_kind) {
    case File: return "f|" + LVFileStampKey(m_stamp) + "|" + m_path;
    case EditedFile: return "e|" + LVFileStampKey(m_stamp) + "|" + m_path + "|" + m_edits;
    case Color: return "c|" + m_color.name(QColor::HexRgb).toStdString();
    case Transition: return "t|" + std::to_string(m_transition);
    case None: break;
    }
    return {};
}

// ---- LVThumbnailService ----------------------------------------------------

LVThumbnailService::LVThumbnailService(const std::string& diskRoot, QObject* parent)
    : QObject(parent)
    , m_disk(diskRoot)
    , m_pool(std::make_unique<QThreadPool>())
{
    // Leaves one core for the main thread: 8 cores give 7 workers, and a single core still gives
    // 1.
    m_pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

LVThumbnailService::~LVThumbnailService()
{
    stopWorkers();
}

void LVThumbnailService::raiseStop()
{
    // Raised before the queue is cleared and the waiters are woken, so that a job starting
    // meanwhile, or a decode woken here, finds the flag set.
    m_stopping = true;
    m_pool->clear();
    LVDecodeBudget::shared().wakeWaiters();
}

void LVThumbnailService::stopWorkers()
{
    // Running decodes end too: their waits for memory, their checks and
    // their reads.
    raiseStop();
    m_pool->waitForDone();
    m_pending.clear();
    m_fileWork.clear();
    m_fileLater.clear();
    // Lowered only once no worker is left; earlier, a running decode could miss the stop and
    // deliver as usual.
    m_stopping = false;
}

LVThumbnailService& LVThumbnailService::shared()
{
    static LVThumbnailService* service = [] {
        // Never deleted, so its workers would outlive the application whose
        // picture readers they use: they end when it goes.
        qAddPostRoutine([] { LVThumbnailService::shared().stopWorkers(); });
        return new LVThumbnailService(std::string(), nullptr);
    }();
    return *service;
}

// A worker that copied the previous observer just before may still call it after this returns.
void LVThumbnailService::setDecodeObserver(std::function<void(const std::string&)> observer)
{
    std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observer = std::move(observer);
}

void LVThumbnailService::setWorkerCount(int count)
{
    m_pool->setMaxThreadCount(std::max(1, count));
}

int LVThumbnailService::workerCount() const
{
    return m_pool->maxThreadCount();
}

QImage LVThumbnailService::placeholder(int size)
{
    size = std::max(1, size);
    auto it = m_placeholders.find(size);
    if (it != m_placeholders.end())
        return it->second;
    QImage img(size, std::max(1, size * 3 / 4), QImage::Format_RGB32);
    img.fill(QColor(0x80, 0x80, 0x80));
    // The stored image and the returned one share their data and thus their cacheKey(), which is
    // what isPlaceholder() compares.
    m_placeholders[size] = img;
    return img;
}

bool LVThumbnailService::isPlaceholder(const QImage& picture) const
{
    for (const auto& p : m_placeholders)
        if (p.second.cacheKey() == picture.cacheKey())
            return true;
    return false;
}

// Failures are stored per size, and one at any size counts. Comparing up to and including the "@"
// keeps "t|1" from matching "t|10@128".
bool LVThumbnailService::hasFailed(const LVThumbnailSubject& what) const
{
    const std::string key = what.key();
    for (const std::string& failed : m_failed)
        if (failed.compare(0, key.size() + 1, key + "@") == 0)
            return true;
    return false;
}

void LVThumbnailService::setMemoryBudget(long long bytes)
{
    m_budget = std::max(0LL, bytes);
    // An empty key stores nothing; the call only evicts down to the new budget.
    keep(std::string(), QImage());
}

void LVThumbnailService::clearMemory()
{
    // Entries hold iterators into m_order, so the two are emptied together.
    m_memory.clear();
    m_order.clear();
    m_bytes = 0;
}

// Puts a picture at the front of the order, replacing one of the same key, then drops pictures
// from the back until the budget is met. m_bytes must follow each insertion and removal, or
// eviction would stop too early or too late.
void LVThumbnailService::keep(const std::string& key, const QImage& picture)
{
    if (!key.empty() && !picture.isNull()) {
        auto it = m_memory.find(key);
        if (it != m_memory.end()) {
            m_bytes -= it->second.picture.sizeInBytes();
            m_order.erase(it->second.order);
            m_memory.erase(it);
        }
        m_order.push_front(key);
        m_memory[key] = Entry{picture, m_order.begin()};
        m_bytes += picture.sizeInBytes();
    }
    // The newest picture always stays.
    while (m_bytes > m_budget && m_order.size() > 1) {
        auto victim = m_memory.find(m_order.back());
        m_bytes -= victim->second.picture.sizeInBytes();
        m_memory.erase(victim);
        m_order.pop_back();
    }
}

QImage LVThumbnailService::request(const LVThumbnailSubject& what, int size, QObject* requester, Callback callback)
{
    size = std::clamp(size, 1, 4096);
    if (what.kind() == LVThumbnailSubject::None)
        return placeholder(size);
    const std::string key = what.key() + "@" + std::to_string(size);
    auto hit = m_memory.find(key);
    if (hit != m_memory.end()) {
        // splice moves the list node without invalidating the iterator kept in the entry.
        m_order.splice(m_order.begin(), m_order, hit->second.order);
        return hit->second.picture;
    }
    if (what.kind() == LVThumbnailSubject::Color) {
        const QImage drawn = drawColor(what.colorValue(), size);
        keep(key, drawn);
        return drawn;
    }
    if (m_failed.count(key))
        return placeholder(size);

    auto pending = m_pending.find(key);
    // Noted before the key is added below; afterwards it would be found each time and no work
    // would start.
    const bool queued = pending != m_pending.end();
    if (callback)
        m_pending[key].push_back(Waiter{QPointer<QObject>(requester), requester != nullptr, std::move(callback)});
    else
        m_pending.try_emplace(key);
    if (!queued && what.kind() == LVThumbnailSubject::File) {
        askFile(what, size);
    } else if (!queued) {
        const LVThumbnailDiskCache disk = m_disk;
        m_pool->start([this, what, size, key, disk] {
            if (m_stopping.load())
                return;
            bool failed = false;
            QImage picture;
            switch (what.kind()) {
            case LVThumbnailSubject::EditedFile: picture = thumbnailOfEditedFile(what, size, &failed, &m_stopping); break;
            case LVThumbnailSubject::Transition: picture = drawTransition(what.transitionIndex(), size); break;
            default: break;
            }
            // Stopped: its waiters are gone, and the subject did not fail.
            if (m_stopping.load())
                return;
            if (picture.isNull())
                failed = true;
            // The service outlives its workers (its destructor waits), so it
            // can be the hand-over's context from here.
            OVPerformOnMainThread(this, [this, key, picture, failed] { deliver(key, picture, failed); });
        });
    }
    return placeholder(size);
}

void LVThumbnailService::askFile(const LVThumbnailSubject& what, int size)
{
    const auto it = m_fileWork.find(what.key());
    if (it == m_fileWork.end()) {
        startFile(what, {size});
        return;
    }
    {
        // Checking taken and adding the size happen under one lock. Otherwise the worker could
        // copy its list in between, and the size would never be made.
        std::lock_guard<std::mutex> lock(it->second->mutex);
        if (!it->second->taken) {
            it->second->sizes.push_back(size);
            return;
        }
    }
    m_fileLater[what.key()].push_back(size);
}

void LVThumbnailService::startFile(const LVThumbnailSubject& what, std::vector<int> sizes)
{
    auto work = std::make_shared<FileWork>();
    work->sizes = std::move(sizes);
    // Entered before the job starts, so that further sizes join it. The job shares ownership, and
    // the work outlives stopWorkers() clearing this map.
    m_fileWork[what.key()] = work;
    const LVThumbnailDiskCache disk = m_disk;
    m_pool->start([this, what, work, disk] {
        if (m_stopping.load())
            return;
        std::vector<int> sizes;
        {
            std::lock_guard<std::mutex> lock(work->mutex);
            work->taken = true;
            sizes = work->sizes;
        }
        bool failed = false;
        const std::vector<QImage> pictures = thumbnailsOfFile(what, sizes, disk, &failed, &m_stopping);
        // Stopped: nothing is known of the file.
        if (m_stopping.load())
            return;
        OVPerformOnMainThread(this, [this, what, work, sizes, pictures, failed] {
            deliverFile(what, work, sizes, pictures, failed);
        });
    });
}

void LVThumbnailService::deliverFile(const LVThumbnailSubject& what, const std::shared_ptr<FileWork>& work,
                                     const std::vector<int>& sizes, const std::vector<QImage>& pictures, bool failed)
{
    const std::string subject = what.key();
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QImage picture = i < pictures.size() ? pictures[i] : QImage();
        deliver(subject + "@" + std::to_string(sizes[i]), picture, failed || picture.isNull());
    }
    const auto it = m_fileWork.find(subject);
    if (it == m_fileWork.end() || it->second != work)
        return; // from before a stop
    // Removed only after the callbacks above have run: a callback asking for another size of this
    // file finds the work taken, and its size lands in m_fileLater, which is read next.
    m_fileWork.erase(it);
    const auto later = m_fileLater.find(subject);
    if (later == m_fileLater.end())
        return;
    std::vector<int> rest = std::move(later->second);
    m_fileLater.erase(later);
    // Made from what this decode stored (or found failed).
    startFile(what, std::move(rest));
}

void LVThumbnailService::deliver(const std::string& key, const QImage& picture, bool failed)
{
    std::vector<Waiter> waiters;
    auto it = m_pending.find(key);
    if (it != m_pending.end()) {
        waiters = std::move(it->second);
        // Taken out of the map before any callback runs, since a callback may call request() and
        // change m_pending.
        m_pending.erase(it);
    }
    if (failed) {
        // The waiters are dropped uncalled; they already show the placeholder.
        m_failed.insert(key);
        return;
    }
    // Kept before the callbacks, so that one asking again for the same picture gets it from
    // memory.
    keep(key, picture);
    for (Waiter& w : waiters) {
        // A requester that is gone gets nothing.
        if (!w.guarded || w.requester)
            w.callback(picture);
    }
}

// Waiting for the pool alone is not enough: m_pending empties in deliver(), which runs from this
// thread's event loop. The two therefore take turns, up to 50 ms each.
void LVThumbnailService::waitForIdle()
{
    while (!m_pending.empty()) {
        m_pool->waitForDone(50);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}
