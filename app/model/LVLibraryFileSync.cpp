#include "LVLibraryFileSync.h"

#include "LVRemovedFiles.h"
#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVXmlRead.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <unordered_set>
#include <unordered_map>
#include <vector>

namespace {

bool isEntry(const xmlNode* node)
{
    return lvxml::nameIs(node, "Resource") || lvxml::nameIs(node, "Category");
}

std::string serialized(xmlNode* node)
{
    // One buffer a thread, emptied for each entry: a new one each would
    // cost a page of memory per entry of the library.
    thread_local std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
    if (!buffer)
        return {};
    xmlBufferEmpty(buffer.get());
    xmlNodeDump(buffer.get(), node->doc, node, 0, 0);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<size_t>(xmlBufferLength(buffer.get())));
}

// "Resource\n<id>". A later entry of the same id (a hand-edited file) has
// "\n#2", "\n#3"... behind it, and entries without an id are told apart the
// same way, so such entries pass through as they are.
std::string keyOf(xmlNode* node, std::map<std::string, int>* seen)
{
    const std::string key = reinterpret_cast<const char*>(node->name) + std::string("\n") + lvxml::text(node, "id");
    const int n = ++(*seen)[key];
    return n == 1 ? key : key + "\n#" + std::to_string(n);
}

struct Keyed {
    std::string key;
    xmlNode* node;
};

// The entries of root, in order.
std::vector<Keyed> keyedEntries(xmlNode* root)
{
    std::vector<Keyed> entries;
    std::map<std::string, int> seen;
    for (xmlNode* n = root ? root->children : nullptr; n; n = n->next)
        if (isEntry(n))
            entries.push_back({keyOf(n, &seen), n});
    return entries;
}

std::map<std::string, std::string> rootForms(xmlNode* root)
{
    std::map<std::string, std::string> forms;
    for (const Keyed& e : keyedEntries(root))
        forms[e.key] = serialized(e.node);
    return forms;
}

std::string idOf(const std::string& key)
{
    return key.substr(key.find('\n') + 1);
}

// The file's entries as they stand, in order; *whole false when it could not
// be read whole (what it holds beyond its entries is not carried).
struct DiskEntries {
    xmlDocPtr doc = nullptr;
    std::vector<Keyed> entries;
    bool whole = true;
    bool there = false;
    ~DiskEntries()
    {
        if (doc)
            xmlFreeDoc(doc);
    }
};

void readDisk(const std::string& path, DiskEntries* disk)
{
    disk->there = COVFileManager::PathFileExist(path.c_str(), false);
    if (!disk->there)
        return;
    bool wellFormed = true;
    disk->doc = lvxml::readFile(path.c_str(), "resource library file", &wellFormed);
    xmlNode* root = disk->doc ? xmlDocGetRootElement(disk->doc) : nullptr;
    if (!lvxml::nameIs(root, "VozudodivResource")) {
        disk->whole = false;
        return;
    }
    disk->whole = wellFormed && LVLibraryFileSync::knownVersion(root);
    std::map<std::string, int> seen;
    for (xmlNode* n = root->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (!isEntry(n) || !LVLibraryFileSync::knownEntry(n))
            disk->whole = false;
        else
            disk->entries.push_back({keyOf(n, &seen), n});
    }
}

// The written file's entries by element, in order, each from the file or
// from this run. Lists with an index of their places: an entry is found,
// moved and placed in constant time, so a merge costs linear in the file.
struct Merged {
    std::map<std::string, xmlNode*> chosen;
    std::list<std::string> order[2]; // resources, then categories
    std::unordered_map<std::string, std::list<std::string>::iterator> where;
    int kept = 0; // as another run wrote them, unlike what this run holds

    static int kind(const std::string& key) { return key.rfind("Category\n", 0) == 0 ? 1 : 0; }
    bool present(const std::string& key) const { return where.count(key) != 0; }
    void add(const std::string& key, xmlNode* node)
    {
        chosen[key] = node;
        std::list<std::string>& list = order[kind(key)];
        where[key] = list.insert(list.end(), key);
    }
};

// Each entry this run placed or added goes after the nearest entry before it
// in this run's order that the file keeps; first when there is none. An
// entry's presence changes only at its own turn, so that nearest one is the
// last present one of its kind seen in the walk.
void place(Merged& merged, const std::vector<Keyed>& mine, const std::set<std::string>& toPlace)
{
    const std::string* before[2] = {nullptr, nullptr};
    for (const Keyed& e : mine) {
        const std::string& key = e.key;
        const int kind = Merged::kind(key);
        if (toPlace.count(key)) {
            std::list<std::string>& order = merged.order[kind];
            if (const auto at = merged.where.find(key); at != merged.where.end())
                order.erase(at->second);
            const auto to = before[kind] ? std::next(merged.where.at(*before[kind])) : order.begin();
            merged.where[key] = order.insert(to, key);
        }
        if (merged.present(key))
            before[kind] = &key;
    }
}

xmlDocPtr documentOf(const Merged& merged)
{
    xmlDocPtr out = xmlNewDoc(BAD_CAST "1.0");
    xmlNode* root = out ? xmlNewNode(nullptr, BAD_CAST "VozudodivResource") : nullptr;
    if (!root) {
        if (out)
            xmlFreeDoc(out);
        return nullptr;
    }
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "2.0");
    xmlDocSetRootElement(out, root);
    for (const std::list<std::string>& order : merged.order)
        for (const std::string& key : order) {
            xmlNode* copy = xmlDocCopyNode(merged.chosen.at(key), out, 1);
            if (!copy) {
                xmlFreeDoc(out);
                return nullptr;
            }
            xmlAddChild(root, copy);
        }
    return out;
}

// Gives copy (the file's entry) what this run changed since base: each
// attribute that differs from base as this run has it, element children
// paired in order. False when the forms do not pair.
bool takeChanges(xmlNode* base, xmlNode* mine, xmlNode* copy)
{
    if (!base || !mine || !copy || !xmlStrEqual(base->name, mine->name) || !xmlStrEqual(mine->name, copy->name))
        return false;
    for (xmlAttr* a = mine->properties; a; a = a->next) {
        bool found = false;
        const std::string value = lvxml::text(mine, reinterpret_cast<const char*>(a->name));
        const std::string before = lvxml::text(base, reinterpret_cast<const char*>(a->name), &found);
        if (!found || before != value)
            xmlSetProp(copy, a->name, BAD_CAST value.c_str());
    }
    for (xmlAttr* a = base->properties; a; a = a->next)
        if (!xmlHasProp(mine, a->name))
            xmlUnsetProp(copy, a->name);
    xmlNode* b = OVXmlFirstElement(base);
    xmlNode* m = OVXmlFirstElement(mine);
    xmlNode* c = OVXmlFirstElement(copy);
    for (; b || m || c; b = b ? OVXmlNextElement(b) : nullptr, m = m ? OVXmlNextElement(m) : nullptr,
                        c = c ? OVXmlNextElement(c) : nullptr)
        if (!takeChanges(b, m, c))
            return false;
    return true;
}

// The entry as the file has it with this run's changes since baseForm
// made in it (both runs changed it: a title here, a category there); null
// when they cannot be told field by field, and this run's entry goes whole.
xmlNode* fieldsMerged(const std::string& baseForm, xmlNode* mine, xmlNode* theirs, xmlDocPtr scratch)
{
    if (baseForm.empty())
        return nullptr;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> base(
        OVXmlReadMemory(baseForm.data(), int(baseForm.size()), 0, "library entry"), xmlFreeDoc);
    xmlNode* baseRoot = base ? xmlDocGetRootElement(base.get()) : nullptr;
    xmlNode* copy = xmlDocCopyNode(theirs, scratch, 1);
    if (!copy)
        return nullptr;
    if (!takeChanges(baseRoot, mine, copy)) {
        xmlFreeNode(copy);
        return nullptr;
    }
    xmlAddChild(xmlDocGetRootElement(scratch), copy); // freed with it
    return copy;
}

// One merge of this run's entries (mine) into the file's as it stands
// (disk), by the rules above, each part keeping one of them; base, file
// and placed are the sync's state, held under its lock meanwhile.
class MergeRun {
public:
    using Forms = std::map<std::string, std::string>;
    using Seen = std::unordered_map<std::string, std::string>;
    MergeRun(const Forms& base, const Forms& file, const std::map<std::string, uint64_t>& placed, uint64_t placement,
             const Seen& seen, const DiskEntries& disk, const std::vector<Keyed>& mine, const Forms& ownForms,
             xmlDocPtr scratch, const std::function<std::string(xmlNode*)>& fileOf)
        : m_base(base), m_file(file), m_placed(placed), m_placement(placement), m_seen(seen), m_disk(disk),
          m_mine(mine), m_ownForms(ownForms), m_scratch(scratch), m_fileOf(fileOf)
    {
        for (const Keyed& e : mine)
            m_ownNodes[e.key] = e.node;
    }

    // Every entry of the file, as this run or the file has it.
    void takeFileEntries()
    {
        for (const Keyed& d : m_disk.entries) {
            const std::string& form = m_diskForms[d.key] = serialized(d.node);
            const auto was = m_file.find(d.key);
            const bool changedThere = was == m_file.end() || was->second != form;
            if (const auto o = m_ownForms.find(d.key); o != m_ownForms.end())
                takeHeldByBoth(d, form, o->second, changedThere);
            else if (m_base.count(d.key))
                takeRemovedHere(d, changedThere);
            else
                takeTheirs(d, changedThere);
        }
    }

    // This run's entries the file does not have: added or placed here, or
    // removed by another run. absenceTells: the file was read whole.
    void addOwnEntries(bool absenceTells)
    {
        for (const Keyed& e : m_mine) {
            const auto placed = m_placed.find(e.key);
            const bool moved = placed != m_placed.end() && placed->second <= m_placement;
            if (merged.present(e.key)) {
                if (moved)
                    toPlace.insert(e.key);
            } else if (absenceTells && !moved && !changedHere(e.key, m_ownForms.at(e.key))) {
                removedThereUnchanged(e);
            } else if (absenceTells && m_file.count(e.key) && Merged::kind(e.key) == 0 && m_fileOf) {
                changedAfterRemovedThere(e);
            } else {
                merged.chosen[e.key] = e.node;
                toPlace.insert(e.key);
            }
        }
    }

    // Changed here after another run removed it, its very file still there
    // (changedAfterRemovedThere): it is written back only when no entry
    // another run made since (one this run has never held) names that file.
    // Then the removal freed the name and an import took it (camera names
    // repeat): the file is another photo's now, which stays as it is, and
    // this run's move, rename or title of the removed one goes. Entries
    // this run knew may share a file.
    void reviveOnlyOverTheirOwnFiles()
    {
        if (m_revived.empty())
            return;
        // The files new entries written name, of a revived entry's file
        // name only.
        const auto nameOf = [](const std::string& file) { return file.substr(file.rfind('/') + 1); };
        std::unordered_multimap<std::string, std::string> written;
        for (const auto& [e, file] : m_revived)
            written.emplace(nameOf(file), std::string());
        for (const auto& [key, node] : merged.chosen)
            if (Merged::kind(key) == 0 && !m_file.count(key) && !m_ownForms.count(key))
                if (std::string file = m_fileOf(node); !file.empty() && written.count(nameOf(file)))
                    written.emplace(nameOf(file), std::move(file));
        for (const auto& revived : m_revived) {
            const auto& [e, file] = revived;
            const auto [from, to] = written.equal_range(nameOf(file));
            // Through revived: clang's lambdas do not capture a binding.
            if (std::any_of(from, to, [&](const auto& other) { return LVSameFile(other.second, revived.second); })) {
                COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s was removed from the library by another run, and its file %s "
                                                   "is another photo's now; this run's change of it is dropped",
                                      idOf(e->key).c_str(), file.c_str());
                continue;
            }
            merged.chosen[e->key] = e->node;
            toPlace.insert(e->key);
        }
    }

    // A category goes only when no entry written is filed in it: removed by
    // one run while the other filed photos into it, it stays.
    void keepFiledCategories()
    {
        std::unordered_set<std::string> named;
        for (const auto& [key, node] : merged.chosen)
            if (Merged::kind(key) == 0)
                named.insert("Category\n" + lvxml::text(node, "c_id"));
        for (const std::string& key : m_removedHere) {
            if (named.count(key)) {
                COVObject::LogMessage(OV_LOG_INFO, "ZOR: category %s, removed here, holds entries another run filed into it "
                                                   "since; kept",
                                      idOf(key).c_str());
            } else {
                merged.order[1].erase(merged.where.at(key));
                merged.where.erase(key);
                merged.chosen.erase(key);
            }
        }
        for (const Keyed* e : m_removedThere) {
            if (!named.count(e->key)) {
                COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s was removed from the library by another run; not written back",
                                      idOf(e->key).c_str());
                continue;
            }
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: category %s was removed from the library by another run while this run "
                                               "filed entries into it; kept",
                                  idOf(e->key).c_str());
            merged.chosen[e->key] = e->node;
            toPlace.insert(e->key);
        }
    }

    // The stored forms of own's entries and of those written. Each written
    // entry's form is known already, but one merged field by field.
    void noteForms(LVLibraryFileSync::Forms* forms)
    {
        forms->written.clear();
        for (const auto& [key, node] : merged.chosen) {
            const auto o = m_ownNodes.find(key);
            const auto d = m_diskForms.find(key);
            if (o != m_ownNodes.end() && o->second == node)
                forms->written.emplace(key, m_ownForms.at(key));
            else if (d != m_diskForms.end() && node->doc == m_disk.doc)
                forms->written.emplace(key, std::move(d->second));
            else
                forms->written.emplace(key, serialized(node));
        }
        forms->own = m_ownForms;
    }

    Merged merged;
    std::set<std::string> toPlace;

private:
    bool changedHere(const std::string& key, const std::string& form) const
    {
        const auto base = m_base.find(key);
        return base == m_base.end() || base->second != form;
    }

    // Held by both: as this run has it when it changed it, as the file has
    // it otherwise; changed by both, each keeps what it changed.
    void takeHeldByBoth(const Keyed& d, const std::string& form, const std::string& ownForm, bool changedThere)
    {
        const bool changed = changedHere(d.key, ownForm);
        xmlNode* chosen = changed ? m_ownNodes[d.key] : d.node;
        const auto base = m_base.find(d.key);
        if (changed && changedThere && m_file.count(d.key) && base != m_base.end())
            if (xmlNode* both = fieldsMerged(base->second, m_ownNodes[d.key], d.node, m_scratch))
                chosen = both;
        merged.add(d.key, chosen);
        merged.kept += !changed && form != ownForm;
    }

    // Removed here: gone, unless another run changed it since. A category
    // waits on whether an entry written names it.
    void takeRemovedHere(const Keyed& d, bool changedThere)
    {
        if (!changedThere) {
            if (Merged::kind(d.key) == 1) {
                merged.add(d.key, d.node);
                m_removedHere.push_back(d.key);
            }
            return;
        }
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s, removed here, was changed by another run since; kept",
                              idOf(d.key).c_str());
        merged.add(d.key, d.node);
    }

    // Another run's (or one neither changed): as the file has it.
    void takeTheirs(const Keyed& d, bool changedThere)
    {
        merged.kept += changedThere;
        merged.add(d.key, d.node);
    }

    // Changed here and gone from the file: another run removed it. Not
    // written back when its file is gone, nor when the file there is not
    // the one this run saw (an import took the freed name, and its entry
    // may not be in the file yet); when it is, once the entries written are
    // known (reviveOnlyOverTheirOwnFiles).
    void changedAfterRemovedThere(const Keyed& e)
    {
        std::string file = m_fileOf(e.node);
        if (file.empty()) {
            merged.chosen[e.key] = e.node;
            toPlace.insert(e.key);
            return;
        }
        const auto seen = m_seen.find(idOf(e.key));
        const std::string& markSeen = seen == m_seen.end() ? std::string() : seen->second;
        const bool there = COVFileManager::PathFileExist(file.c_str(), false);
        switch (LVJudgeRevival(there, markSeen, there && !markSeen.empty() ? LVFileMark(file) : std::string())) {
        case LVRevival::Gone:
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s was removed from the library by another run and its file is gone; "
                                               "not written back",
                                  idOf(e.key).c_str());
            break;
        case LVRevival::Another:
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s was removed from the library by another run, and its file %s "
                                               "is another photo's now; this run's change of it is dropped",
                                  idOf(e.key).c_str(), file.c_str());
            break;
        case LVRevival::WrittenBack:
            m_revived.emplace_back(&e, std::move(file));
            break;
        }
    }

    // Unchanged here and gone from the file: another run removed it, and it
    // is not written back; a category waits on whether an entry written
    // names it.
    void removedThereUnchanged(const Keyed& e)
    {
        if (m_file.count(e.key) && Merged::kind(e.key) == 1)
            m_removedThere.push_back(&e);
        else if (m_file.count(e.key))
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s was removed from the library by another run; not written back",
                                  idOf(e.key).c_str());
    }

    const Forms& m_base;
    const Forms& m_file;
    const std::map<std::string, uint64_t>& m_placed;
    const uint64_t m_placement;
    const Seen& m_seen;
    const DiskEntries& m_disk;
    const std::vector<Keyed>& m_mine;
    const Forms& m_ownForms;
    xmlDocPtr m_scratch;
    const std::function<std::string(xmlNode*)>& m_fileOf;
    std::unordered_map<std::string, xmlNode*> m_ownNodes;
    std::unordered_map<std::string, std::string> m_diskForms;
    std::vector<std::string> m_removedHere;
    std::vector<const Keyed*> m_removedThere;
    std::vector<std::pair<const Keyed*, std::string>> m_revived; // with their files
};

} // namespace

bool LVLibraryFileSync::knownVersion(xmlNode* root)
{
    // Versions up to the one written here ("2.0"), and files of versions
    // that wrote none.
    bool found = false;
    const std::string version = lvxml::text(root, "version", &found);
    if (!found)
        return true;
    char* end = nullptr;
    const long major = std::strtol(version.c_str(), &end, 10);
    return end != version.c_str() && (*end == 0 || *end == '.') && major >= 0 && major <= 2;
}

bool LVLibraryFileSync::readsWhole(const std::string& path)
{
    DiskEntries disk;
    readDisk(path, &disk);
    return !disk.there || disk.whole;
}

bool LVLibraryFileSync::knownEntry(xmlNode* node)
{
    // As written here: a resource has its context as its one element child
    // (white space and comments aside), a category none.
    xmlNode* first = OVXmlFirstElement(node);
    if (lvxml::nameIs(node, "Category"))
        return first == nullptr;
    if (!lvxml::nameIs(node, "Resource") || !lvxml::nameIs(first, "ResourceContext"))
        return false;
    for (xmlNode* n = first->next; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            return false;
    return true;
}

void LVLibraryFileSync::noteRead(xmlNode* fileRoot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file = rootForms(fileRoot);
}

void LVLibraryFileSync::noteHeld(xmlNode* ownRoot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = rootForms(ownRoot);
    // What the start read and did not take goes at the first write, as a
    // removal of this run's.
    for (const auto& [key, form] : m_file)
        m_base.emplace(key, std::string());
}

uint64_t LVLibraryFileSync::notePlaced(const char* element, const char* id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (element && id && *id)
        m_placed[std::string(element) + "\n" + id] = ++m_placements;
    return m_placements;
}

uint64_t LVLibraryFileSync::lastPlacement() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_placements;
}

void LVLibraryFileSync::noteSeen(const std::string& id, std::string mark)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (mark.empty())
        m_seen.erase(id);
    else
        m_seen[id] = std::move(mark);
}

void LVLibraryFileSync::noteSeen(std::unordered_map<std::string, std::string> marks)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen = std::move(marks);
}

std::string LVLibraryFileSync::seenMark(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_seen.find(id);
    return found == m_seen.end() ? std::string() : found->second;
}

bool LVLibraryFileSync::knows(const char* id) const
{
    if (!id)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const char* element : {"Resource\n", "Category\n"}) {
        const std::string key = element + std::string(id);
        if (m_base.count(key) || m_file.count(key))
            return true;
    }
    return false;
}

bool LVLibraryFileSync::fileHolds(const std::string& element, const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file.count(element + "\n" + id) != 0;
}

bool LVLibraryFileSync::contentChanged(const std::string& key, const std::string& form) const
{
    const auto base = m_base.find(key);
    return base == m_base.end() || base->second != form;
}

LVLibraryFileSync::EntryForms LVLibraryFileSync::formsOf(xmlDocPtr doc)
{
    return rootForms(doc ? xmlDocGetRootElement(doc) : nullptr);
}

bool LVLibraryFileSync::hasChanges(const EntryForms& forms) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_placed.empty())
        return true;
    for (const auto& [key, form] : forms)
        if (contentChanged(key, form))
            return true;
    for (const auto& [key, form] : m_base)
        if (!forms.count(key))
            return true;
    return false;
}

void LVLibraryFileSync::noteWritten(Forms&& forms, uint64_t placement)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = std::move(forms.own);
    m_file = std::move(forms.written);
    for (auto it = m_placed.begin(); it != m_placed.end();)
        it = it->second <= placement ? m_placed.erase(it) : std::next(it);
}

LVLibraryFileSync::Unwritten LVLibraryFileSync::unwritten(uint64_t placement) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Unwritten out{m_base, m_file, {}, {}};
    for (const auto& [key, number] : m_placed)
        if (number <= placement)
            out.placed.insert(key);
    return out;
}

std::map<std::string, std::string> LVLibraryFileSync::seenOfChanged(const EntryForms& ownForms) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<std::string, std::string> out;
    for (const auto& [key, form] : ownForms) {
        if (Merged::kind(key) != 0 || !m_file.count(key) || (!contentChanged(key, form) && !m_placed.count(key)))
            continue;
        const std::string id = idOf(key);
        if (const auto seen = m_seen.find(id); seen != m_seen.end())
            out.emplace(id, seen->second);
    }
    return out;
}

void LVLibraryFileSync::take(const Unwritten& unwritten)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = unwritten.base;
    m_file = unwritten.file;
    m_seen = std::unordered_map<std::string, std::string>(unwritten.seen.begin(), unwritten.seen.end());
    m_placed.clear();
    m_placements = unwritten.placed.empty() ? 0 : 1;
    for (const std::string& key : unwritten.placed)
        m_placed[key] = 1;
}

xmlDocPtr LVLibraryFileSync::merge(xmlDocPtr own, const std::string& path, uint64_t placement, bool* whole,
                                    const std::function<std::string(xmlNode*)>& fileOf, Forms* forms,
                                    const EntryForms* knownForms)
{
    xmlNode* ownRoot = own ? xmlDocGetRootElement(own) : nullptr;
    if (!ownRoot)
        return nullptr;
    DiskEntries disk;
    readDisk(path, &disk);
    *whole = disk.whole;
    const std::vector<Keyed> mine = keyedEntries(ownRoot);
    const EntryForms computed = knownForms ? EntryForms() : rootForms(ownRoot);
    const EntryForms& ownForms = knownForms ? *knownForms : computed;
    // Entries merged field by field live here until they are copied out.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> scratch(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlNode* scratchRoot = scratch ? xmlNewNode(nullptr, BAD_CAST "Scratch") : nullptr;
    if (!scratchRoot)
        return nullptr;
    xmlDocSetRootElement(scratch.get(), scratchRoot);

    std::lock_guard<std::mutex> lock(m_mutex);
    MergeRun run(m_base, m_file, m_placed, placement, m_seen, disk, mine, ownForms, scratch.get(), fileOf);
    run.takeFileEntries();
    // Only a file read whole tells that an entry is gone.
    run.addOwnEntries(disk.there && disk.whole);
    run.reviveOnlyOverTheirOwnFiles();
    run.keepFiledCategories();
    place(run.merged, mine, run.toPlace);
    if (forms)
        run.noteForms(forms);
    if (run.merged.kept > 0)
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: %d entries are written as another run left them in the library file",
                              run.merged.kept);
    return documentOf(run.merged);
}
