#pragma once
// Every resource and category of a run, in two owning lists, and the user's
// own ones kept across runs in "lvResourceConfig.xml" of the resource folder.
// Changes happen on the main thread; lookups also come from rendering
// threads, so the lists are guarded by a lock. Once the file has been read
// (loadXml), every change writes it again, atomically. A file that could not
// be read whole (refused, wrong root element, cut short, a version or an
// element this reader does not know, an entry it cannot read) is kept beside
// as "lvResourceConfig (damaged).xml" before it is first written over, so no
// write leaves less than the file held. An entry whose file is gone from the
// folder is only dropped. Another run on the same folder (a home shared by
// two machines) loses nothing to this one's writes: each carries only this
// run's changes into the file as it stands (LVLibraryFileSync), under a lock
// beside it; a write that has to wait for the lock waits on a worker
// (LVLibraryWriter), at the end a second at most: then its changes are kept
// for the next write of any run (LVLibraryPending). The file is written only when this run changed it.
// A start that finds such changes with a file it cannot read whole leaves
// them to the first write, which keeps the damaged file first.
#include "CLVResource.h"
#include "CLVResourceCategory.h"
#include "LVLibraryFileSync.h"
#include "LVLibraryWriter.h"
#include "LVRemovalRecord.h"
#include "LVRemovedFiles.h"

#include "OVCoreLib/COVList.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <unordered_map>
#include <unordered_set>

class CLVRcLibrary : public COVObject {
public:
    CLVRcLibrary();
    CLVRcLibrary(const CLVRcLibrary&) = delete;
    CLVRcLibrary& operator=(const CLVRcLibrary&) = delete;
    ~CLVRcLibrary() override;

    // The process-wide resource folder (set by loadXml).
    static const char* getResourceDir();
    // Guards the lazy making of pictures and media objects of resources.
    static std::recursive_mutex& lazyLock();

    int getResourceCount() const;
    CLVResource* getResourceByIndex(int index) const;
    CLVResource* getResourceByID(const char* id) const;
    int getResourceCountByCategoryID(const char* categoryID) const;
    CLVResource* getResourceByIndexForCategory(int index, const char* categoryID) const;
    int getCategoryCountByGroup(int group) const;
    CLVResourceCategory* getCategoryByIndex_group(int index, int group) const;
    CLVResourceCategory* getCategoryByID(const char* id) const;
    int getCategoryIndex(const CLVResourceCategory* category, int group) const;

    bool addResource(CLVResource* resource);
    bool insertResourceToIndex(CLVResource* resource, int index);
    bool insertResourceToIndexForCategory(CLVResource* resource, int place, const char* categoryID);
    bool removeResource(const char* id);
    bool removeResourceByIndex(int index);
    bool removeResourceByIndexForCategory(int index, const char* categoryID);
    bool removeBatchResourceByCategory(const char* categoryID);
    bool moveSResourceToIndex(int from, int to);
    bool moveSResourceToIndexForCategory(int from, int to, const char* categoryID);
    bool moveResourceToCategoryEnd(CLVResource* resource);
    // The file of a resource about to be removed goes with the write that
    // leaves its entry out of the library file, under the same lock, so no
    // other run's write comes between them: only the very file this run last
    // saw the entry name (noteFileSeen, the start's read, or a look as the
    // entry was filed here; never a look now), and not when another run
    // changed the entry since or an entry written names the file (then it
    // stays). The write records its removals beside the library file until
    // their files are settled; a start settles a record a run that died
    // left (LVRemovalRecord). Call before the removal.
    void removeFileWhenWritten(const char* id, const std::string& file);
    // The file of resource id as this run saw it (its mark, LVFileMark),
    // noted as an import names its copy; the start notes those it reads, and
    // an entry filed here without one is looked at as it is filed.
    // A change of the entry after another run removed it is written back
    // only over that very file, not over another that took its name.
    void noteFileSeen(const char* id, std::string mark);
    // Stores a copy; the caller keeps its own.
    bool addCategory(const CLVResourceCategory* category);
    bool removeCategory(const char* id);

    // A new id for a resource or category (LVCreateID), one no entry of the
    // library or of its file has; draw gives the candidates.
    std::string createID() const;
    std::string createID(const std::function<std::string()>& draw) const;

    bool loadXml(const char* folder);
    // Right after loadXml: resources filed in a category the library does
    // not hold are shown under the pictures' or the music's category (ids
    // given), with a log line; the file keeps them as they are until they
    // change. Returns how many.
    int showUnfiledUnder(const char* pictures, const char* music);
    // Hands a copy of the entries' stored fields to the writer's worker,
    // which makes the document, sees whether it changes anything and only
    // then writes (the main thread never builds, compares, reads, merges or
    // writes the file). False: the write is pending (writePending()) until
    // the written or the failure callback tells what it came to; also false
    // with no folder.
    bool saveXml(const char* folder);
    // The same, waiting for the write to go (tools, tests and a quit): true
    // once the file holds the changes, also when there were none.
    bool writeNow(const char* folder);
    bool writePending() const { return m_writer.pending(); }
    // The pending write waits for a lock another run holds; the waiting
    // callback tells (on the main thread) each time one starts to.
    bool writeWaits() const { return m_writer.blocked(); }
    void setWaitingCallback(std::function<void()> callback) { m_waiting = std::move(callback); }
    // Writes are numbered as they are handed over; each carries every change
    // made before it. The number of the latest one (0: none yet).
    uint64_t lastWrite() const { return m_lastWrite; }
    // The write whose outcome the written or failure callback tells now: it
    // carried the changes of every write numbered up to it. Read it in the
    // callback. Outside one: the latest write whose outcome was told here, so
    // a write numbered above it is still to be told, whatever the worker did.
    uint64_t toldWrite() const { return m_toldWrite; }
    // At the end of the run: this run's own write is waited for to its end;
    // one waiting for a lock another run holds a second at most from when it
    // is found waiting, then its changes are kept aside in a pending file of
    // the folder (LVLibraryPending), which the next write of any run makes,
    // with the files of the photos it removed.
    enum class EndOfWrites { Done, KeptAside, Lost };
    EndOfWrites finishWrites();
    // Tests: that wait for another run's lock (a second).
    static void setEndWait(std::chrono::milliseconds bound);
    // Waits for a write waiting for the lock, however long it takes.
    void waitForWrites() { m_writer.finish(); }
    bool loadResourceLibraryFromUserDefault(const char* folder);
    bool saveResourceLibraryFromUserDefault(const char*) { return true; }
    const std::string& getFilePath() const { return m_filePath; }
    // The library file read last could not be read whole: only what it held
    // was loaded. Stays true for the run.
    bool wasDamaged() const { return m_wasDamaged; }
    // Called with the file's path whenever writing it fails, automatic or
    // explicit (on the thread that made the change: the main thread),
    // unless a later write already handed over carries the same changes:
    // that one tells.
    void setSaveFailureCallback(std::function<void(const std::string&)> callback)
    {
        m_saveFailed = std::move(callback);
    }
    // Called on the main thread whenever a write has gone into the file;
    // toldWrite() says which.
    void setWrittenCallback(std::function<void()> callback) { m_written = std::move(callback); }
    // Called once a run when the library's file system lends no locks, so
    // writes take turns by a file beside it.
    void setLocklessCallback(std::function<void()> callback) { m_lockless = std::move(callback); }
    // Why the last failed write failed, in the system's words ("File too
    // large"); empty when it is not known. Read it in the callback.
    const std::string& lastSaveFailure() const { return m_saveFailure; }

    // Changes made while one lives write the file once, when the last one
    // ends: filing hundreds of imported photos is one write, not one each.
    class Batch {
    public:
        explicit Batch(CLVRcLibrary& library);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // A change made in place on an item (a resource's category set) is
        // written with the batch's others.
        void markChanged() { m_library.m_changedInBatch = true; }

    private:
        CLVRcLibrary& m_library;
    };

    // Removes these resources (any order; those not in the library are
    // passed over) in one pass over the list; how many went.
    int removeResources(const std::vector<const CLVResource*>& resources);

private:
    int listPositionInCategory(int place, const char* categoryID) const;
    // With m_mutex held: the list positions of the category's resources, in
    // order; null when it has none. Made once per change of the list or of a
    // resource's category, so a list drawn item by item does not scan the
    // library for each. fresh: only when made already (a change's own
    // lookups scan instead of remaking it at every step).
    const std::vector<int>* positionsIn(const char* categoryID, bool fresh = false) const;
    struct CategoryPositions {
        uint64_t listChange = ~uint64_t(0), categoryChange = ~uint64_t(0);
        std::unordered_map<std::string, std::vector<int>> positions;
    };
    mutable CategoryPositions m_categoryPositions;
    uint64_t m_listChanges = 0; // with m_mutex held, at every change of m_resources
    bool readLibraryFile(const char* folder);
    void noteDamaged();
    // Before a write over the damaged file: false when it could not be kept.
    bool keepDamagedOriginal(const std::string& path);
    void changed();
    void placed(const CLVResource* resource);
    // An entry this run files: its file is looked at as the change is
    // handed on, unless this run noted the one it made by then (an import
    // notes its copy's mark right after it enters it).
    void tookIn(const CLVResource* resource);
    void lookAtTakenIn();
    // With m_mutex held: the id is one an entry has had this run.
    void noteID(const char* id);
    // This run's user entries: their stored fields, copied on the main
    // thread, and the document they make.
    struct StoredEntries {
        std::vector<CLVResource::Stored> resources;
        std::vector<std::unique_ptr<CLVResourceCategory>> categories;
    };
    StoredEntries storedEntries() const;
    static xmlDocPtr documentOf(const StoredEntries& entries);
    xmlDocPtr ownEntries() const { return documentOf(storedEntries()); }
    using FileToRemove = LVRemovedFile;
    // With the lock held: own's changes written into the file at path, and
    // then the files of the removals it carried.
    LVLibraryWriter::Outcome writeLocked(xmlDocPtr own, const LVLibraryFileSync::EntryForms& ownForms,
                                         const std::string& path, bool merged, uint64_t placement,
                                         const std::vector<FileToRemove>& removals);
    // With the lock held, right after a write that carried them, whose
    // document is written (folder: the library's).
    void removeFilesLocked(const std::vector<FileToRemove>& removals, xmlDocPtr written, const std::string& folder);
    // The removals no write settled whose files are in folder, by their
    // paths in it; logged: each other one is told.
    std::vector<LVRecordedRemoval> insideFolder(const std::vector<FileToRemove>& removals, const std::string& folder,
                                                bool logged) const;
    // With the lock held: the removed photos' files runs that died left
    // recorded beside the library file at path.
    void settleRecordedRemovals(const std::string& path);
    // Whether removals (in order) hold one no write has settled.
    bool unsettledIn(const std::vector<FileToRemove>& removals) const;
    bool wrote(const LVLibraryWriter::Outcome& outcome);
    // After a write that carried the removals up to that number: settled.
    void forgetRemovedFiles(uint64_t removals);
    // With the lock held: the changes runs kept aside at their end, made in
    // the file at path.
    void applyPendingWrites(const std::string& path);

    COVList m_resources;
    // Every id an entry of the lists has had: a new id is checked against
    // it in constant time (ids are set before an entry is added).
    std::unordered_set<std::string> m_ids;
    COVList m_categories;
    std::string m_filePath;
    std::string m_folder;
    bool m_autoSave = false;
    int m_batches = 0;
    bool m_changedInBatch = false;
    bool m_wasDamaged = false;
    std::string m_damagedFile; // until a copy of it is kept; the writer's after the start
    std::function<void(const std::string&)> m_saveFailed;
    std::function<void()> m_written;
    std::function<void()> m_lockless;
    bool m_toldLockless = false;
    std::string m_saveFailure;
    uint64_t m_lastWrite = 0;
    uint64_t m_toldWrite = 0;
    uint64_t m_writtenWrite = 0; // the latest write told as gone into the file
    std::function<void()> m_waiting;
    std::vector<FileToRemove> m_filesToRemove; // main thread, in order
    std::vector<std::pair<std::string, std::string>> m_takenIn; // main thread: id, file not yet looked at
    uint64_t m_removals = 0;
    // The removals whose files a write settled, by the writing thread.
    std::atomic<uint64_t> m_removedUpTo{0};
    LVLibraryFileSync m_sync; // what another run on the folder wrote is kept
    mutable std::recursive_mutex m_mutex;
    LVLibraryWriter m_writer; // last: a waiting write ends before the rest goes
};
