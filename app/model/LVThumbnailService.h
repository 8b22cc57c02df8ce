#pragma once
// The one source of small pictures for every list, grid, tab, cell and panel.
//
//   QImage shown = LVThumbnailService::shared().request(
//       LVThumbnailSubject::resource(library, id), 128, this,
//       [this](const QImage& picture) { setPicture(picture); });
//
// request() never decodes: it returns at once either the finished picture
// (from memory) or the placeholder, and in the second case later calls the
// callback once, on the main thread, with the finished picture. A callback
// whose requester was destroyed meanwhile is dropped, so views pass
// themselves (a null requester is never dropped). Pictures fit within size x size with their aspect kept and are
// never enlarged beyond the file's own size.
//
// Work happens on a pool of worker threads (the cores less one): files are
// decoded at the reader's 1/2, 1/4, 1/8 reduction not below the size asked,
// EXIF orientation applied, never under the resource library's lock. Every
// size of one file asked for before its worker starts comes from one decode
// at the largest of them; sizes asked for while it runs are made after it,
// from what it stored. Results are kept in memory (least recently used,
// bounded in bytes) and, for files, in the desktop's shared thumbnail cache
// (LVThumbnailDiskCache), whose stored sides serve every size up to theirs.
// Files are known by their whole stamp (OVFileStamp.h). A file that
// cannot be thumbnailed is remembered (in memory and in the cache's fail
// folder): its requests return the placeholder and never call back.
// Edited slides are made from the slide's edited picture and kept in memory
// only, keyed by their resource and edit history, so an edit makes a new one.
// Colour slides and transitions are drawn, not decoded.
//
// Threads: request(), placeholder() and the setters are main thread only.
#include "LVThumbnailDiskCache.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CLVRcLibrary;
class CLVResource;
class CRetouvoContext;
class CLVSlide;
class QThreadPool;

// What a thumbnail shows, captured on the main thread when made (so workers
// never read the model): a file, a file through an edit history, a colour or
// a transition of the catalogue. The none subject (a music resource, an
// unknown ID) always gets the placeholder.
class LVThumbnailSubject {
public:
    enum Kind { None, File, EditedFile, Color, Transition };

    LVThumbnailSubject() = default;
    static LVThumbnailSubject file(const std::string& path);
    static LVThumbnailSubject resource(const CLVResource* resource);
    static LVThumbnailSubject resource(const CLVRcLibrary* library, const char* id);
    // A picture slide's edited picture; a colour slide's colour.
    static LVThumbnailSubject slide(const CLVRcLibrary* library, const CLVSlide* slide);
    static LVThumbnailSubject color(const QColor& color);
    // Catalogue index 0..11.
    static LVThumbnailSubject transition(int catalogueIndex);

    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    // The file as it was when the subject was made.
    const OVFileStamp& stamp() const { return m_stamp; }
    // The edit history as its stored XML (EditedFile only), for the key.
    const std::string& edits() const { return m_edits; }
    // The edit history's orders themselves (EditedFile only), what is drawn.
    const std::shared_ptr<const CRetouvoContext>& history() const { return m_history; }
    const QColor& colorValue() const { return m_color; }
    int transitionIndex() const { return m_transition; }
    // Identifies what is shown: equal keys give equal pictures.
    std::string key() const;

private:
    Kind m_kind = None;
    std::string m_path;
    OVFileStamp m_stamp;
    std::string m_edits;
    std::shared_ptr<const CRetouvoContext> m_history;
    QColor m_color;
    int m_transition = -1;
};

class LVThumbnailService : public QObject {
public:
    using Callback = std::function<void(const QImage&)>;

    // diskRoot: the thumbnails folder ("" = the desktop's own).
    explicit LVThumbnailService(const std::string& diskRoot = {}, QObject* parent = nullptr);
    ~LVThumbnailService() override; // waits for running work; pending callbacks are dropped

    // The application's service (made on first use, on the main thread).
    static LVThumbnailService& shared();

    QImage request(const LVThumbnailSubject& what, int size, QObject* requester, Callback callback);
    // A mid-grey size x size*3/4 picture, the same object for every call of
    // one size (compare with cacheKey()).
    QImage placeholder(int size);
    bool isPlaceholder(const QImage& picture) const;
    // Whether the subject is remembered as not thumbnailable.
    bool hasFailed(const LVThumbnailSubject& what) const;

    void setMemoryBudget(long long bytes);
    long long memoryBytes() const { return m_bytes; }
    // Number of worker threads (at least 1).
    void setWorkerCount(int count);
    int workerCount() const;
    // Forgets the pictures held in memory (not the failures, not the disk).
    void clearMemory();
    // Blocks until queued work is done and its results are delivered (tests,
    // benchmarks).
    void waitForIdle();
    // No request is waiting for its picture: every callback asked for has run.
    bool isIdle() const { return m_pending.empty(); }
    // Quitting: queued work is dropped (its callbacks never come), running
    // decodes are stopped at their next read and waited for; what they were
    // making is not marked failed. Later requests start work again.
    void stopWorkers();
    // The first half of stopWorkers, without the wait: raised for every
    // decoder before any is waited for, so none starts a decode with the
    // memory another one frees.
    void raiseStop();
    const LVThumbnailDiskCache& diskCache() const { return m_disk; }

    // Test hook: called on the decoding thread before every file decode.
    static void setDecodeObserver(std::function<void(const std::string& path)> observer);

private:
    struct Waiter {
        QPointer<QObject> requester;
        bool guarded = false; // a null requester never drops its callback
        Callback callback;
    };
    struct Entry {
        QImage picture;
        std::list<std::string>::iterator order;
    };
    // The sizes of one file its next decode makes; the worker takes them
    // when it starts.
    struct FileWork {
        std::mutex mutex;
        std::vector<int> sizes;
        bool taken = false;
    };
    void askFile(const LVThumbnailSubject& what, int size);
    void startFile(const LVThumbnailSubject& what, std::vector<int> sizes);
    void deliverFile(const LVThumbnailSubject& what, const std::shared_ptr<FileWork>& work,
                     const std::vector<int>& sizes, const std::vector<QImage>& pictures, bool failed);
    void deliver(const std::string& key, const QImage& picture, bool failed);
    void keep(const std::string& key, const QImage& picture);

    LVThumbnailDiskCache m_disk;
    std::unique_ptr<QThreadPool> m_pool;
    std::unordered_map<std::string, Entry> m_memory;
    std::list<std::string> m_order; // most recently used first
    long long m_bytes = 0;
    long long m_budget = 96LL * 1024 * 1024;
    std::unordered_map<std::string, std::vector<Waiter>> m_pending;
    // By subject key: a file's decode queued or under way, and the sizes
    // asked for once its worker had taken its own.
    std::unordered_map<std::string, std::shared_ptr<FileWork>> m_fileWork;
    std::unordered_map<std::string, std::vector<int>> m_fileLater;
    std::unordered_set<std::string> m_failed;
    std::map<int, QImage> m_placeholders;
    std::atomic<bool> m_stopping{false};
};
