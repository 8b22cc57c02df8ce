#include "CLVRcLibrary.h"

#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"

#include "LVDamagedCopy.h"
#include "LVLibraryFileSync.h"
#include "LVLibraryFolder.h"
#include "LVLibraryLock.h"
#include "LVLibraryPending.h"
#include "LVRemovalRecord.h"
#include "LVRemovedFiles.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/OVXmlRead.h"

#include <algorithm>
#include <cerrno>
#include <malloc.h>
#include <unistd.h>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <system_error>
#include <memory>
#include <utility>

namespace {
// How long the end of a run waits for another run's lock: a quit ends
// within two seconds.
constexpr std::chrono::milliseconds kEndWait{1000};
std::atomic<int64_t> g_endWaitMs{kEndWait.count()};

std::mutex g_dirMutex;
std::string g_resourceDir;
thread_local std::string t_dirCopy;

bool sameID(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// Deletes the first element of list whose ID is id; false when none has it.
template <class T>
bool deleteFirstWithID(COVList& list, const char* id)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (sameID(static_cast<T*>(list.GetObject(i))->getID(), id))
            return list.DeleteObject(i);
    }
    return false;
}

void setResourceDir(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_dirMutex);
    g_resourceDir = folder ? folder : "";
    while (g_resourceDir.size() > 1 && g_resourceDir.back() == '/')
        g_resourceDir.pop_back();
}

// A context whose stored path is safe but whose file is gone (deleted by
// hand): dropping the entry loses nothing.
bool fileIsMissing(const CLVRcContext* context)
{
    const std::string full = LVResolveResourcePath(context->getPath(), LV_STATE_USER);
    return !full.empty() && !COVFileManager::PathFileExist(full.c_str(), false);
}
// The file a resource entry of the library file names; empty when its
// stored path is missing or unsafe.
std::string entryFile(xmlNode* entry)
{
    xmlNode* context = OVXmlFirstElement(entry);
    bool found = false;
    const std::string stored = context ? lvxml::text(context, "path", &found) : std::string();
    return found ? LVResolveResourcePath(stored.c_str(), LV_STATE_USER) : std::string();
}
// The files and ids the resource entries of a written library document name.
LVNamedFiles namedFiles(xmlDocPtr written)
{
    return LVNamedFiles(written ? xmlDocGetRootElement(written) : nullptr,
                        [](const std::string& stored) { return LVResolveResourcePath(stored.c_str(), LV_STATE_USER); });
}
} // namespace

CLVRcLibrary::CLVRcLibrary()
{
    m_writer.setBlockedCallback([this] {
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: another run is writing the library file; this run's write waits for it");
        if (m_waiting)
            m_waiting();
    });
}

CLVRcLibrary::~CLVRcLibrary()
{
    finishWrites();
    m_categories.Clear();
    m_resources.Clear();
}

void CLVRcLibrary::setEndWait(std::chrono::milliseconds bound)
{
    g_endWaitMs = bound.count();
}

const char* CLVRcLibrary::getResourceDir()
{
    std::lock_guard<std::mutex> lock(g_dirMutex);
    t_dirCopy = g_resourceDir;
    return t_dirCopy.c_str();
}

std::recursive_mutex& CLVRcLibrary::lazyLock()
{
    // Never destroyed, like the picture cache it guards.
    static auto* m = new std::recursive_mutex;
    return *m;
}

#define LOCKED std::lock_guard<std::recursive_mutex> guard(m_mutex)

void CLVRcLibrary::noteID(const char* id)
{
    if (id)
        m_ids.insert(id);
}

void CLVRcLibrary::tookIn(const CLVResource* resource)
{
    if (resource && resource->getState() == LV_STATE_USER && resource->getID() && resource->getContext())
        m_takenIn.emplace_back(resource->getID(), resource->getContext()->fullPath());
}

void CLVRcLibrary::lookAtTakenIn()
{
    for (auto& [id, file] : std::exchange(m_takenIn, {}))
        if (m_sync.seenMark(id).empty())
            if (std::string mark = LVFileMark(file); !mark.empty())
                m_sync.noteSeen(id, std::move(mark));
}

void CLVRcLibrary::placed(const CLVResource* resource)
{
    if (resource)
        m_sync.notePlaced("Resource", resource->getID());
}

std::string CLVRcLibrary::createID() const
{
    return createID([] { return std::string(LVCreateID()); });
}

std::string CLVRcLibrary::createID(const std::function<std::string()>& draw) const
{
    for (;;) {
        std::string id = draw();
        bool taken = m_sync.knows(id.c_str());
        if (!taken) {
            LOCKED;
            taken = m_ids.count(id) != 0;
        }
        if (!taken)
            return id;
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: a new id, %s, is one the library has; another is drawn", id.c_str());
    }
}

int CLVRcLibrary::getResourceCount() const
{
    LOCKED;
    return m_resources.GetCount();
}

CLVResource* CLVRcLibrary::getResourceByIndex(int index) const
{
    LOCKED;
    return static_cast<CLVResource*>(m_resources.GetObject(index));
}

CLVResource* CLVRcLibrary::getResourceByID(const char* id) const
{
    if (!id)
        return nullptr;
    LOCKED;
    for (int i = 0; i < m_resources.GetCount(); ++i) {
        auto* r = static_cast<CLVResource*>(m_resources.GetObject(i));
        if (sameID(r->getID(), id))
            return r;
    }
    return nullptr;
}

int CLVRcLibrary::getResourceCountByCategoryID(const char* categoryID) const
{
    if (!categoryID)
        return 0;
    LOCKED;
    const std::vector<int>* positions = positionsIn(categoryID);
    return positions ? int(positions->size()) : 0;
}

const std::vector<int>* CLVRcLibrary::positionsIn(const char* categoryID, bool fresh) const
{
    CategoryPositions& index = m_categoryPositions;
    const uint64_t categoryChange = CLVResource::categoryChanges();
    if (index.listChange != m_listChanges || index.categoryChange != categoryChange) {
        if (fresh)
            return nullptr;
        index.positions.clear();
        // Neighbours are mostly of one category: its list is looked up once for them.
        const char* last = nullptr;
        std::vector<int>* into = nullptr;
        for (int i = 0; i < m_resources.GetCount(); ++i) {
            const char* id = static_cast<CLVResource*>(m_resources.GetObject(i))->getCategoryID();
            if (!id)
                continue;
            if (!last || std::strcmp(last, id) != 0) {
                into = &index.positions[id];
                last = id;
            }
            into->push_back(i);
        }
        index.listChange = m_listChanges;
        index.categoryChange = categoryChange;
    }
    const auto found = index.positions.find(categoryID);
    return found == index.positions.end() ? nullptr : &found->second;
}

int CLVRcLibrary::listPositionInCategory(int place, const char* categoryID) const
{
    if (!categoryID || place < 0)
        return -1;
    if (const std::vector<int>* positions = positionsIn(categoryID, true))
        return place < int(positions->size()) ? (*positions)[size_t(place)] : -1;
    int n = 0;
    for (int i = 0; i < m_resources.GetCount(); ++i) {
        if (sameID(static_cast<CLVResource*>(m_resources.GetObject(i))->getCategoryID(), categoryID)) {
            if (n == place)
                return i;
            ++n;
        }
    }
    return -1;
}

CLVResource* CLVRcLibrary::getResourceByIndexForCategory(int index, const char* categoryID) const
{
    if (!categoryID || index < 0)
        return nullptr;
    LOCKED;
    const std::vector<int>* positions = positionsIn(categoryID);
    if (!positions || index >= int(positions->size()))
        return nullptr;
    return static_cast<CLVResource*>(m_resources.GetObject((*positions)[size_t(index)]));
}

int CLVRcLibrary::getCategoryCountByGroup(int group) const
{
    LOCKED;
    int n = 0;
    for (int i = 0; i < m_categories.GetCount(); ++i)
        if (static_cast<CLVResourceCategory*>(m_categories.GetObject(i))->getGroupIndex() == group)
            ++n;
    return n;
}

CLVResourceCategory* CLVRcLibrary::getCategoryByIndex_group(int index, int group) const
{
    if (index < 0 || group < 0)
        return nullptr;
    LOCKED;
    int n = 0;
    for (int i = 0; i < m_categories.GetCount(); ++i) {
        auto* c = static_cast<CLVResourceCategory*>(m_categories.GetObject(i));
        if (c->getGroupIndex() == group && n++ == index)
            return c;
    }
    return nullptr;
}

CLVResourceCategory* CLVRcLibrary::getCategoryByID(const char* id) const
{
    if (!id)
        return nullptr;
    LOCKED;
    for (int i = 0; i < m_categories.GetCount(); ++i) {
        auto* c = static_cast<CLVResourceCategory*>(m_categories.GetObject(i));
        if (sameID(c->getID(), id))
            return c;
    }
    return nullptr;
}

int CLVRcLibrary::getCategoryIndex(const CLVResourceCategory* category, int group) const
{
    LOCKED;
    int n = 0;
    for (int i = 0; i < m_categories.GetCount(); ++i) {
        auto* c = static_cast<CLVResourceCategory*>(m_categories.GetObject(i));
        if (c->getGroupIndex() != group)
            continue;
        if (c == category)
            return n;
        ++n;
    }
    return -1;
}

void CLVRcLibrary::changed()
{
    if (m_batches > 0) {
        m_changedInBatch = true;
        return;
    }
    lookAtTakenIn();
    if (m_autoSave && !m_folder.empty())
        saveXml(m_folder.c_str());
}

CLVRcLibrary::Batch::Batch(CLVRcLibrary& library)
    : m_library(library)
{
    ++m_library.m_batches;
}

CLVRcLibrary::Batch::~Batch()
{
    if (--m_library.m_batches > 0 || !std::exchange(m_library.m_changedInBatch, false))
        return;
    m_library.changed();
}

bool CLVRcLibrary::addResource(CLVResource* resource)
{
    if (!resource)
        return false;
    {
        LOCKED;
        m_resources.AddObject(resource);
        ++m_listChanges;
        noteID(resource->getID());
    }
    tookIn(resource);
    changed();
    return true;
}

bool CLVRcLibrary::insertResourceToIndex(CLVResource* resource, int index)
{
    if (!resource)
        return false;
    {
        LOCKED;
        ++m_listChanges;
        if (!m_resources.InsertObject(resource, index))
            return false;
        noteID(resource->getID());
    }
    tookIn(resource);
    changed();
    return true;
}

bool CLVRcLibrary::insertResourceToIndexForCategory(CLVResource* resource, int place, const char* categoryID)
{
    if (!resource)
        return false;
    {
        LOCKED;
        bool inserted = false;
        if (categoryID) {
            int n = 0;
            for (int i = 0; i < m_resources.GetCount() && !inserted; ++i) {
                if (!sameID(static_cast<CLVResource*>(m_resources.GetObject(i))->getCategoryID(), categoryID))
                    continue;
                if (n == place) {
                    m_resources.InsertObject(resource, i);
                    ++m_listChanges;
                    inserted = true;
                } else if (n == place - 1) {
                    m_resources.InsertObject(resource, i + 1);
                    ++m_listChanges;
                    inserted = true;
                }
                ++n;
            }
        }
        if (!inserted) {
            if (place < 0) {
                delete resource;
                return false;
            }
            m_resources.AddObject(resource);
            ++m_listChanges;
        }
        noteID(resource->getID());
    }
    tookIn(resource);
    changed();
    return true;
}

bool CLVRcLibrary::removeResource(const char* id)
{
    if (!id)
        return false;
    {
        LOCKED;
        // The id may be the removed entry's own: kept before it goes.
        const std::string removed = id;
        ++m_listChanges;
        if (!deleteFirstWithID<CLVResource>(m_resources, removed.c_str()))
            return false;
    }
    changed();
    return true;
}

bool CLVRcLibrary::removeResourceByIndex(int index)
{
    {
        LOCKED;
        ++m_listChanges;
        if (!m_resources.DeleteObject(index))
            return false;
    }
    changed();
    return true;
}

bool CLVRcLibrary::removeResourceByIndexForCategory(int index, const char* categoryID)
{
    {
        LOCKED;
        const int pos = listPositionInCategory(index, categoryID);
        if (pos < 0)
            return false;
        ++m_listChanges;
        if (!m_resources.DeleteObject(pos))
            return false;
    }
    changed();
    return true;
}

int CLVRcLibrary::removeResources(const std::vector<const CLVResource*>& resources)
{
    if (resources.empty())
        return 0;
    int removed = 0;
    {
        const std::unordered_set<const COVObject*> going(resources.begin(), resources.end());
        LOCKED;
        ++m_listChanges;
        removed = m_resources.DeleteObjects([&going](const COVObject* item) { return going.count(item) != 0; });
    }
    if (removed > 0)
        changed();
    return removed;
}

bool CLVRcLibrary::removeBatchResourceByCategory(const char* categoryID)
{
    if (!categoryID)
        return true;
    {
        LOCKED;
        for (int i = 0; i < m_resources.GetCount();) {
            if (sameID(static_cast<CLVResource*>(m_resources.GetObject(i))->getCategoryID(), categoryID)) {
                m_resources.DeleteObject(i);
                ++m_listChanges;
            } else
                ++i;
        }
    }
    changed();
    return true;
}

bool CLVRcLibrary::moveSResourceToIndex(int from, int to)
{
    {
        LOCKED;
        placed(static_cast<CLVResource*>(m_resources.GetObject(from)));
        m_resources.MoveObjectToIndex(from, to);
        ++m_listChanges;
    }
    changed();
    return true;
}

bool CLVRcLibrary::moveSResourceToIndexForCategory(int from, int to, const char* categoryID)
{
    if (!categoryID)
        return false;
    {
        LOCKED;
        const int fromPos = listPositionInCategory(from, categoryID);
        if (fromPos < 0 || to < 0)
            return false;
        // Work on the list without the moving resource, so the destination is
        // the place it ends at, also when the category is interleaved.
        COVObject* moving = m_resources.DetachObject(fromPos);
        ++m_listChanges;
        int dest = -1;
        if (to == 0) {
            dest = listPositionInCategory(0, categoryID);
            if (dest < 0)
                dest = fromPos; // the only one of its category
        } else {
            const int before = listPositionInCategory(to - 1, categoryID);
            dest = before < 0 ? -1 : before + 1;
        }
        if (dest < 0) {
            m_resources.InsertObject(moving, fromPos);
            ++m_listChanges;
            return false;
        }
        m_resources.InsertObject(moving, dest);
        ++m_listChanges;
        placed(static_cast<CLVResource*>(moving));
    }
    changed();
    return true;
}

bool CLVRcLibrary::moveResourceToCategoryEnd(CLVResource* resource)
{
    if (!resource)
        return false;
    {
        LOCKED;
        const int pos = m_resources.IndexOfObject(resource);
        if (pos < 0)
            return true;
        int last = -1;
        for (int i = 0; i < m_resources.GetCount(); ++i) {
            auto* r = static_cast<CLVResource*>(m_resources.GetObject(i));
            if (r != resource && sameID(r->getCategoryID(), resource->getCategoryID()))
                last = i;
        }
        if (last <= pos)
            return true;
        placed(resource);
        m_resources.MoveObjectToIndex(pos, last);
        ++m_listChanges;
    }
    changed();
    return true;
}

void CLVRcLibrary::removeFileWhenWritten(const char* id, const std::string& file)
{
    if (!id || file.empty())
        return;
    lookAtTakenIn(); // an entry filed earlier in this batch
    // The file as this run last saw it, never a look now: another run's
    // import may have taken the freed name already, its entry not yet
    // written. Only that very file goes later.
    std::string mark = m_sync.seenMark(id);
    if (mark.empty()) {
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: the file %s of a removed photo stays: this run never saw it",
                              file.c_str());
        return;
    }
    m_filesToRemove.push_back({id, file, std::move(mark), ++m_removals});
}

void CLVRcLibrary::noteFileSeen(const char* id, std::string mark)
{
    if (id)
        m_sync.noteSeen(id, std::move(mark));
}

std::vector<LVRecordedRemoval> CLVRcLibrary::insideFolder(const std::vector<FileToRemove>& removals,
                                                           const std::string& folder, bool logged) const
{
    std::vector<LVRecordedRemoval> inside;
    LVResolvedFolders folders;
    for (const FileToRemove& removal : removals) {
        // An earlier write settled it; its name may be another file's now.
        if (removal.number <= m_removedUpTo)
            continue;
        std::string name = LVPathInFolder(folder, removal.file, &folders);
        if (!name.empty())
            inside.push_back({removal.id, std::move(name), removal.mark});
        else if (logged)
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the file %s of a removed photo is not in the library's folder; "
                                                  "it stays",
                                  removal.file.c_str());
    }
    return inside;
}

void CLVRcLibrary::removeFilesLocked(const std::vector<FileToRemove>& removals, xmlDocPtr written,
                                     const std::string& folder)
{
    if (!unsettledIn(removals))
        return;
    const LVNamedFiles named = namedFiles(written);
    for (const LVRecordedRemoval& removal : insideFolder(removals, folder, true))
        LVSettleRemoval({removal.id, folder + '/' + removal.name, removal.mark}, named);
    m_removedUpTo = removals.back().number;
}

bool CLVRcLibrary::unsettledIn(const std::vector<FileToRemove>& removals) const
{
    return !removals.empty() && removals.back().number > m_removedUpTo;
}

void CLVRcLibrary::forgetRemovedFiles(uint64_t removals)
{
    auto it = m_filesToRemove.begin();
    while (it != m_filesToRemove.end() && it->number <= removals)
        ++it;
    m_filesToRemove.erase(m_filesToRemove.begin(), it);
}

bool CLVRcLibrary::addCategory(const CLVResourceCategory* category)
{
    if (!category)
        return false;
    {
        LOCKED;
        m_categories.AddObject(category->Clone());
        noteID(category->getID());
    }
    changed();
    return true;
}

bool CLVRcLibrary::removeCategory(const char* id)
{
    if (!id)
        return false;
    {
        LOCKED;
        // The id may be the removed entry's own: kept before it goes.
        const std::string removed = id;
        if (!deleteFirstWithID<CLVResourceCategory>(m_categories, removed.c_str()))
            return false;
    }
    changed();
    return true;
}

CLVRcLibrary::StoredEntries CLVRcLibrary::storedEntries() const
{
    StoredEntries entries;
    LOCKED;
    entries.resources.reserve(static_cast<size_t>(m_resources.GetCount()));
    for (int i = 0; i < m_resources.GetCount(); ++i) {
        auto* r = static_cast<CLVResource*>(m_resources.GetObject(i));
        if (r && r->getState() == LV_STATE_USER)
            entries.resources.push_back(r->stored());
    }
    for (int i = 0; i < m_categories.GetCount(); ++i) {
        auto* c = static_cast<CLVResourceCategory*>(m_categories.GetObject(i));
        if (c && c->getState() == LV_STATE_USER)
            entries.categories.emplace_back(c->Clone());
    }
    return entries;
}

xmlDocPtr CLVRcLibrary::documentOf(const StoredEntries& entries)
{
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNode* root = doc ? xmlNewNode(nullptr, BAD_CAST "VozudodivResource") : nullptr;
    if (!root) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR:Save resource library:Create root node is failure!");
        if (doc)
            xmlFreeDoc(doc);
        return nullptr;
    }
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "2.0");
    xmlDocSetRootElement(doc, root);
    for (const CLVResource::Stored& r : entries.resources) {
        xmlNode* node = xmlNewNode(nullptr, BAD_CAST "Resource");
        if (CLVResource::saveToXmlNode(r, node))
            xmlAddChild(root, node);
        else
            xmlFreeNode(node);
    }
    for (const auto& c : entries.categories) {
        xmlNode* node = xmlNewNode(nullptr, BAD_CAST "Category");
        if (c->saveToXmlNode(node))
            xmlAddChild(root, node);
        else
            xmlFreeNode(node);
    }
    return doc;
}

bool CLVRcLibrary::saveXml(const char* folder)
{
    if (!folder || !*folder)
        return false;
    // Into the file this run read, only its own changes, and only when it
    // made any.
    const bool merged = m_folder == folder;
    if (!COVFileManager::PathFileExist(folder, true))
        COVFileManager::CreateDirectroy(folder);
    m_filePath = std::string(folder) + "/lvResourceConfig.xml";
    const uint64_t placement = m_sync.lastPlacement();
    struct Prepared {
        std::shared_ptr<xmlDoc> own;
        LVLibraryFileSync::EntryForms forms;
    };
    auto prepared = std::make_shared<Prepared>();
    const auto files = std::make_shared<const std::vector<FileToRemove>>(m_filesToRemove);
    LVLibraryWriter::Needed needed = [this, prepared, merged, files,
                                      entries = std::make_shared<const StoredEntries>(storedEntries())] {
        prepared->own.reset(documentOf(*entries), [](xmlDocPtr doc) {
            if (doc)
                xmlFreeDoc(doc);
        });
        if (!prepared->own)
            return true; // the write tells the failure
        prepared->forms = LVLibraryFileSync::formsOf(prepared->own.get());
        // After the write before it was noted: a save that changes nothing
        // neither waits for the lock nor writes, unless it carries removals
        // no write has settled (a photo filed and removed while an earlier
        // write waited): their files go under the lock all the same.
        return !merged || m_sync.hasChanges(prepared->forms) || unsettledIn(*files);
    };
    LVLibraryWriter::Work work = [this, prepared, path = m_filePath, merged, placement, files] {
        if (!prepared->own) {
            LVLibraryWriter::Outcome failed;
            failed.reason = lvxml::systemReason(ENOMEM);
            return failed;
        }
        return writeLocked(prepared->own.get(), prepared->forms, path, merged, placement, *files);
    };
    const uint64_t serial = ++m_lastWrite;
    const uint64_t removals = m_removals;
    const auto done = [this, serial, removals](const LVLibraryWriter::Outcome& o) {
        m_toldWrite = serial;
        if (!wrote(o))
            return;
        m_writtenWrite = serial;
        // Only what a write settled: one that failed before them did not.
        forgetRemovedFiles(std::min<uint64_t>(removals, m_removedUpTo));
        if (m_written)
            m_written();
    };
    m_writer.write(m_filePath, std::move(needed), std::move(work), done);
    return false;
}

bool CLVRcLibrary::writeNow(const char* folder)
{
    const uint64_t before = m_lastWrite;
    saveXml(folder);
    if (m_lastWrite == before)
        return false;
    m_writer.finish();
    return m_writtenWrite == m_lastWrite;
}

CLVRcLibrary::EndOfWrites CLVRcLibrary::finishWrites()
{
    const std::string folder = m_filePath.substr(0, m_filePath.rfind('/'));
    struct Kept {
        bool made = false;
        std::string bytes;
        std::string reason;
    };
    // What would be kept aside is made once the last write waits for
    // another run's lock (which may not come in time), while it waits
    // rather than after: a quit ends within the wait and the write of the
    // bytes. Nothing changes the entries or what the file is known to hold
    // until the wait ends; a write that got the lock makes them needless.
    const auto keep = [this, folder](StoredEntries entries, LVLibraryFileSync::Unwritten unwritten,
                                     std::vector<LVPendingRemoval> removals) {
        Kept kept;
        LVOwnedXmlDoc own(documentOf(entries), xmlFreeDoc);
        // The files of the entries it changed as this run saw them: the
        // replay, maybe after another run removed one and an import took
        // its file's name, writes it back only over that very file.
        if (!own) {
            kept.reason = lvxml::systemReason(ENOMEM);
            return kept;
        }
        unwritten.seen = m_sync.seenOfChanged(LVLibraryFileSync::formsOf(own.get()));
        kept.made = LVPendingWriteBytes(folder, std::move(own), unwritten, removals, &kept.bytes, &kept.reason);
        return kept;
    };
    // The removals no write has settled (the waiting one would): their files
    // go with the write that makes the kept changes.
    const auto unsettled = [this] {
        std::vector<LVPendingRemoval> removals;
        for (const FileToRemove& removal : m_filesToRemove)
            if (removal.number > m_removedUpTo)
                removals.push_back({removal.id, removal.file, removal.mark});
        return removals;
    };
    std::future<Kept> early;
    const auto blocked = [&] {
        try {
            early = std::async(std::launch::async, keep, storedEntries(), m_sync.unwritten(m_sync.lastPlacement()),
                               unsettled());
        } catch (const std::system_error&) {
            // No thread to spare: made after the wait.
        }
    };
    if (m_writer.finish(std::chrono::milliseconds(g_endWaitMs.load()), blocked))
        return EndOfWrites::Done; // the future's end waits for the work
    Kept kept = early.valid() ? early.get()
                              : keep(storedEntries(), m_sync.unwritten(m_sync.lastPlacement()), unsettled());
    const std::string path = kept.made ? LVWritePendingWrite(folder, kept.bytes, &kept.reason) : std::string();
    if (path.empty()) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: this run's library changes cannot be kept for a later write (%s); lost",
                              kept.reason.c_str());
        return EndOfWrites::Lost;
    }
    COVObject::LogMessage(OV_LOG_WARNING, "ZOR: this run's library changes are kept in %s for the next write of the library",
                          path.c_str());
    return EndOfWrites::KeptAside;
}

void CLVRcLibrary::applyPendingWrites(const std::string& path)
{
    for (const LVPendingWrite& pending : LVReadPendingWrites(path.substr(0, path.rfind('/')))) {
        // The merge of the run that kept them, as it would have made it.
        LVLibraryFileSync replay;
        replay.take(pending.unwritten);
        bool whole = true;
        LVLibraryFileSync::Forms forms;
        xmlDocPtr doc = replay.merge(pending.own.get(), path, replay.lastPlacement(), &whole, entryFile, &forms);
        if (!whole && m_damagedFile.empty())
            m_damagedFile = path;
        std::string reason = lvxml::systemReason(ENOMEM);
        const bool ok = doc && keepDamagedOriginal(path) && lvxml::saveFileAtomically(doc, path, &reason);
        if (!ok) {
            if (doc)
                xmlFreeDoc(doc);
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: the library changes kept in %s cannot be made now (%s); kept",
                                  pending.path.c_str(), reason.c_str());
            return;
        }
        // Its removed photos' files go as its own write would have taken
        // them: only the very file that run removed, named by no entry
        // written (one of its name made since, or a name a hand-made kept
        // file gives, stays).
        replay.noteWritten(std::move(forms), replay.lastPlacement());
        if (!pending.removals.empty()) {
            const LVNamedFiles named = namedFiles(doc);
            for (const LVPendingRemoval& removal : pending.removals)
                LVSettleRemoval({removal.id, removal.file, removal.mark}, named);
        }
        xmlFreeDoc(doc);
        const bool removed = LVRemovePendingWrite(pending);
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: the library changes another run kept in %s are made%s",
                              pending.path.c_str(), removed ? "; the file is removed" : "");
    }
}

void CLVRcLibrary::settleRecordedRemovals(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    std::vector<LVRemovalRecord> records = LVReadRemovalRecords(folder);
    if (records.empty())
        return;
    // What names a file is proved only by a library read whole.
    bool wellFormed = true;
    xmlDocPtr doc = COVFileManager::PathFileExist(path.c_str(), false) && LVLibraryFileSync::readsWhole(path)
        ? lvxml::readFile(path.c_str(), "resource library file", &wellFormed)
        : nullptr;
    if (!doc || !wellFormed) {
        if (doc)
            xmlFreeDoc(doc);
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the library file cannot be read whole; the removed photos' files "
                                              "a run left recorded stay until it can");
        return;
    }
    const LVNamedFiles named = namedFiles(doc);
    for (const LVRemovalRecord& record : records) {
        for (const LVPendingRemoval& removal : record.removals) {
            if (named.holds(removal.id)) {
                // The run ended before its write: the entry is there still.
                COVObject::LogMessage(OV_LOG_INFO, "ZOR: the file %s stays: the library holds its entry",
                                      removal.file.c_str());
                continue;
            }
            LVSettleRemoval({removal.id, removal.file, removal.mark}, named);
        }
        LVDropRemovalRecord(record.path);
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: the removed photos' files a run left in %s are settled",
                              record.path.c_str());
    }
    xmlFreeDoc(doc);
}

LVLibraryWriter::Outcome CLVRcLibrary::writeLocked(xmlDocPtr own, const LVLibraryFileSync::EntryForms& ownForms,
                                                   const std::string& path, bool merged, uint64_t placement,
                                                   const std::vector<FileToRemove>& removals)
{
    LVLibraryWriter::Outcome outcome;
    xmlDocPtr mergedDoc = nullptr;
    LVLibraryFileSync::Forms forms;
    if (merged) {
        applyPendingWrites(path);
        bool whole = true;
        mergedDoc = m_sync.merge(own, path, placement, &whole, entryFile, &forms, &ownForms);
        if (!mergedDoc) {
            outcome.reason = lvxml::systemReason(ENOMEM);
            return outcome;
        }
        if (!whole && m_damagedFile.empty())
            m_damagedFile = path; // kept before it is written over
    }
    xmlDocPtr written = merged ? mergedDoc : own;
    // The removals it carries are on disk before the file no longer names
    // their entries: a run that dies before their files are deleted leaves
    // them to the next start.
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string record;
    if (unsettledIn(removals)) {
        const std::vector<LVRecordedRemoval> inside = insideFolder(removals, folder, false);
        std::string reason;
        if (!inside.empty() && (record = LVWriteRemovalRecord(folder, inside, &reason)).empty())
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the removed photos' files cannot be recorded before the write "
                                                  "(%s); a run that ends before they are deleted leaves them",
                                  reason.c_str());
    }
    if (merged && m_damagedFile != path && !m_sync.hasChanges(ownForms)
        && COVFileManager::PathFileExist(path.c_str(), false)) {
        // Here only for removals no write settled: the file stands as it is.
        outcome.ok = true;
        outcome.unchanged = true;
    } else {
        outcome.ok = keepDamagedOriginal(path) && lvxml::saveFileAtomically(written, path, &outcome.reason);
        if (outcome.ok && merged)
            m_sync.noteWritten(std::move(forms), placement);
    }
    // Before the lock goes: a run writing after this one finds the file gone
    // and does not write the entry back.
    if (outcome.ok)
        removeFilesLocked(removals, written, folder);
    if (!record.empty())
        LVDropRemovalRecord(record);
    if (mergedDoc)
        xmlFreeDoc(mergedDoc);
    return outcome;
}

bool CLVRcLibrary::wrote(const LVLibraryWriter::Outcome& outcome)
{
    if (outcome.lockless && !std::exchange(m_toldLockless, true)) {
        COVObject::LogMessage(OV_LOG_WARNING,
                              "ZOR: the file system of the library lends no locks; runs on it take turns to write the "
                              "library by a file beside it");
        if (m_lockless)
            m_lockless();
    }
    if (!outcome.ok) {
        m_saveFailure = outcome.reason;
        // A later write carries every change this one held and tells its
        // own outcome: this failure is not the last word on them.
        if (m_lastWrite > m_toldWrite) {
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: a write of the resource config file failed (%s); a later one carries its changes",
                                  outcome.reason.c_str());
            return false;
        }
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR:Failed Save resource config file: %s", outcome.reason.c_str());
        if (m_saveFailed)
            m_saveFailed(m_filePath);
        return false;
    }
    if (!outcome.unchanged)
        COVObject::LogMessage(OV_LOG_INFO, "ZOR:Succss  sava resource config file");
    return true;
}

bool CLVRcLibrary::loadXml(const char* folder)
{
    if (!folder || !*folder)
        return false;
    setResourceDir(folder);
    m_folder = folder;
    bool read = false;
    if (LVHasRemovalRecords(folder)) {
        const std::string path = std::string(folder) + "/lvResourceConfig.xml";
        const LVLibraryLock lock(path, false);
        // Under the lock, a record is one a run that died left.
        if (lock.held())
            settleRecordedRemovals(path);
        else
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: another run holds the library file; removed photos' files a "
                                               "run left are settled at a later start");
    }
    if (LVHasPendingWrites(folder)) {
        // Read under the lock once what other runs kept is made; when
        // another run holds it, the next write makes it.
        const std::string path = std::string(folder) + "/lvResourceConfig.xml";
        const LVLibraryLock lock(path, false);
        if (!lock.held())
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: another run holds the library file; the changes kept aside for "
                                               "it are made at the next write");
        else if (!LVLibraryFileSync::readsWhole(path))
            // Read and warned of as it stands; the first write keeps it
            // aside before it makes them.
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the library file cannot be read whole; the changes kept aside "
                                                  "for it are made at the next write");
        else
            applyPendingWrites(path);
        read = readLibraryFile(folder);
    } else {
        read = readLibraryFile(folder);
    }
    if (xmlDocPtr own = ownEntries()) {
        m_sync.noteHeld(xmlDocGetRootElement(own));
        xmlFreeDoc(own);
    }
    // The music's heads are read and its sound measured in the background
    // now, so that the first drag or insert of a song has its streams and
    // exact length without the main thread reading the file.
    for (int i = 0; i < getResourceCount(); ++i) {
        const CLVResource* r = getResourceByIndex(i);
        if (r->getType() == LV_RESOURCE_MUSIC && r->getContext()) {
            const std::string full = r->getContext()->fullPath();
            if (!full.empty()) {
                OVReadMediaHeadLater(full.c_str());
                OVMeasureSoundLater(full.c_str());
            }
        }
    }
    // From now on every change is written at once, so a crash loses nothing;
    // a file that could not be read is kept aside before the first write.
    m_autoSave = true;
    // The read's many small blocks, freed above, are merged now rather than
    // by the next large allocation, which would be a change's copy on the
    // main thread.
    ::malloc_trim(0);
    return read;
}

int CLVRcLibrary::showUnfiledUnder(const char* pictures, const char* music)
{
    int shown = 0;
    {
        LOCKED;
        std::unordered_set<std::string> held;
        for (int i = 0; i < m_categories.GetCount(); ++i)
            held.insert(static_cast<CLVResourceCategory*>(m_categories.GetObject(i))->getID());
        for (int i = 0; i < m_resources.GetCount(); ++i) {
            auto* r = static_cast<CLVResource*>(m_resources.GetObject(i));
            const char* category = r->getCategoryID();
            const char* under = r->getType() == LV_RESOURCE_MUSIC ? music : pictures;
            if (r->getState() != LV_STATE_USER || held.count(category ? category : "") || !under || !held.count(under))
                continue;
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: %s is filed in a category the library does not hold (%s); shown "
                                                  "under %s",
                                  r->getID(), category ? category : "", under);
            r->setCategoryID(under);
            ++shown;
        }
    }
    // As read: nothing is written for them until they change.
    if (shown > 0)
        if (xmlDocPtr own = ownEntries()) {
            m_sync.noteHeld(xmlDocGetRootElement(own));
            xmlFreeDoc(own);
        }
    return shown;
}

void CLVRcLibrary::noteDamaged()
{
    m_damagedFile = m_filePath;
    m_wasDamaged = true;
    COVObject::LogMessage(OV_LOG_WARNING, "Resource library file is damaged, loaded what it holds: %s", m_filePath.c_str());
}

bool CLVRcLibrary::keepDamagedOriginal(const std::string& path)
{
    if (m_damagedFile.empty() || m_damagedFile != path)
        return true;
    const QString copy = LVKeepDamagedCopy(QString::fromStdString(m_damagedFile));
    if (copy.isNull()) {
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR:the damaged resource library %s could not be kept; not written over",
                              m_damagedFile.c_str());
        return false;
    }
    COVObject::LogMessage(OV_LOG_WARNING, "ZOR:the damaged resource library is kept as %s", copy.toUtf8().constData());
    m_damagedFile.clear();
    return true;
}

bool CLVRcLibrary::readLibraryFile(const char* folder)
{
    if (!COVFileManager::PathFileExist(folder, true)) {
        COVFileManager::CreateDirectroy(folder);
        COVObject::LogMessage(OV_LOG_WARNING, "Resource folder is not exist!");
        return false;
    }
    m_filePath = std::string(folder) + "/lvResourceConfig.xml";
    if (!COVFileManager::PathFileExist(m_filePath.c_str(), false)) {
        COVObject::LogMessage(OV_LOG_WARNING, "Resource config file is not exist!");
        return false;
    }
    bool wellFormed = true;
    xmlDocPtr doc = lvxml::readFile(m_filePath.c_str(), "resource library file", &wellFormed);
    if (!doc) {
        COVObject::LogMessage(OV_LOG_WARNING, "Resource config file is don't use UTF-8 string code!");
        noteDamaged();
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!lvxml::nameIs(root, "VozudodivResource")) {
        xmlFreeDoc(doc);
        noteDamaged();
        return false;
    }
    // What this reader does not know (a later version's layout, an entry it
    // cannot read) is kept aside before the file is written over without it.
    bool unknown = !LVLibraryFileSync::knownVersion(root);
    if (unknown)
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the library file is of version \"%s\", which this version does not know",
                              lvxml::text(root, "version").c_str());
    // Each entry's file as this run sees it, where the read checks it is there.
    std::unordered_map<std::string, std::string> seen;
    {
        LOCKED;
        for (xmlNode* child = root->children; child; child = child->next) {
            if (lvxml::nameIs(child, "Resource")) {
                auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
                // More than the context is what a later version added.
                unknown = unknown || !LVLibraryFileSync::knownEntry(child);
                if (r->loadFromXmlNode(child)) {
                    m_resources.AddObject(r);
                    ++m_listChanges;
                    noteID(r->getID());
                    if (std::string mark = r->getContext()->takeFileMarkAtRead(); r->getID() && !mark.empty())
                        seen.emplace(r->getID(), std::move(mark));
                } else {
                    const bool fileGone = r->getContext() && fileIsMissing(r->getContext());
                    COVObject::LogMessage(OV_LOG_ERROR, "ZOR: resource \"%s\" of the library file %s; dropped.",
                                          lvxml::text(child, "id").c_str(),
                                          fileGone ? "names a file that is not there" : "cannot be read");
                    delete r;
                    unknown = unknown || !fileGone;
                }
            } else if (lvxml::nameIs(child, "Category")) {
                CLVResourceCategory c(LV_STATE_USER);
                if (LVLibraryFileSync::knownEntry(child) && c.loadFromXmlNode(child)) {
                    m_categories.AddObject(c.Clone());
                    noteID(c.getID());
                }
                else
                    unknown = true;
            } else if (child->type == XML_ELEMENT_NODE) {
                COVObject::LogMessage(OV_LOG_ERROR, "ZOR: the library file holds an element <%s> this version cannot read",
                                      reinterpret_cast<const char*>(child->name));
                unknown = true;
            }
        }
    }
    m_sync.noteRead(root);
    m_sync.noteSeen(std::move(seen));
    xmlFreeDoc(doc);
    if (!wellFormed || unknown)
        noteDamaged();
    return true;
}

bool CLVRcLibrary::loadResourceLibraryFromUserDefault(const char* folder)
{
    if (!folder)
        return false;
    setResourceDir(folder);
    if (!COVFileManager::PathFileExist(folder, true))
        COVFileManager::CreateDirectroy(folder);
    if (!LVUserDefaultCopyValue("VozudodivResource", nullptr))
        COVObject::LogMessage(OV_LOG_INFO, "ZOR:User Default resource library can't find,May be used for the first time!");
    return true;
}
