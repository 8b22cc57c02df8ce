#include "LVLibraryFileSync.h"

#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVXmlRead.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool isEntry(const xmlNode* node)
{
    return lvxml::nameIs(node, "Resource") || lvxml::nameIs(node, "Category");
}

std::string serialized(xmlNode* node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    xmlNodeDump(buffer, node->doc, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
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

std::map<std::string, std::string> formsOf(xmlNode* root)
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
// from this run.
struct Merged {
    std::map<std::string, xmlNode*> chosen;
    std::vector<std::string> order[2]; // resources, then categories
    std::set<std::string> present;
    int kept = 0; // as another run wrote them, unlike what this run holds

    static int kind(const std::string& key) { return key.rfind("Category\n", 0) == 0 ? 1 : 0; }
    void add(const std::string& key, xmlNode* node)
    {
        chosen[key] = node;
        order[kind(key)].push_back(key);
        present.insert(key);
    }
};

// Each entry this run placed or added goes after the nearest entry before it
// in this run's order that the file keeps; first when there is none.
void place(Merged& merged, const std::vector<Keyed>& mine, const std::set<std::string>& toPlace)
{
    for (size_t i = 0; i < mine.size(); ++i) {
        const std::string& key = mine[i].key;
        if (!toPlace.count(key))
            continue;
        const int kind = Merged::kind(key);
        std::vector<std::string>& order = merged.order[kind];
        if (!merged.present.insert(key).second)
            order.erase(std::find(order.begin(), order.end(), key));
        auto at = order.begin();
        for (size_t j = i; j-- > 0;) {
            if (Merged::kind(mine[j].key) == kind && merged.present.count(mine[j].key)) {
                at = std::find(order.begin(), order.end(), mine[j].key) + 1;
                break;
            }
        }
        order.insert(at, key);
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
    for (const std::vector<std::string>& order : merged.order)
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
    m_file = formsOf(fileRoot);
}

void LVLibraryFileSync::noteHeld(xmlNode* ownRoot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = formsOf(ownRoot);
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

bool LVLibraryFileSync::contentChanged(const std::string& key, const std::string& form) const
{
    const auto base = m_base.find(key);
    return base == m_base.end() || base->second != form;
}

bool LVLibraryFileSync::hasChanges(xmlDocPtr own) const
{
    const std::map<std::string, std::string> forms = formsOf(own ? xmlDocGetRootElement(own) : nullptr);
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

void LVLibraryFileSync::noteWritten(xmlDocPtr own, xmlDocPtr written, uint64_t placement)
{
    std::map<std::string, std::string> base = formsOf(own ? xmlDocGetRootElement(own) : nullptr);
    std::map<std::string, std::string> file = formsOf(written ? xmlDocGetRootElement(written) : nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = std::move(base);
    m_file = std::move(file);
    for (auto it = m_placed.begin(); it != m_placed.end();)
        it = it->second <= placement ? m_placed.erase(it) : std::next(it);
}

LVLibraryFileSync::Unwritten LVLibraryFileSync::unwritten(uint64_t placement) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Unwritten out{m_base, m_file, {}};
    for (const auto& [key, number] : m_placed)
        if (number <= placement)
            out.placed.insert(key);
    return out;
}

void LVLibraryFileSync::take(const Unwritten& unwritten)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = unwritten.base;
    m_file = unwritten.file;
    m_placed.clear();
    m_placements = unwritten.placed.empty() ? 0 : 1;
    for (const std::string& key : unwritten.placed)
        m_placed[key] = 1;
}

xmlDocPtr LVLibraryFileSync::merge(xmlDocPtr own, const std::string& path, uint64_t placement, bool* whole)
{
    xmlNode* ownRoot = own ? xmlDocGetRootElement(own) : nullptr;
    if (!ownRoot)
        return nullptr;
    DiskEntries disk;
    readDisk(path, &disk);
    *whole = disk.whole;
    // Only a file read whole tells that an entry is gone.
    const bool absenceTells = disk.there && disk.whole;
    const std::vector<Keyed> mine = keyedEntries(ownRoot);
    std::map<std::string, std::string> ownForms;
    for (const Keyed& e : mine)
        ownForms[e.key] = serialized(e.node);
    std::map<std::string, xmlNode*> ownNodes;
    for (const Keyed& e : mine)
        ownNodes[e.key] = e.node;

    std::lock_guard<std::mutex> lock(m_mutex);
    Merged merged;
    for (const Keyed& d : disk.entries) {
        const std::string form = serialized(d.node);
        if (const auto o = ownForms.find(d.key); o != ownForms.end()) {
            const bool changed = contentChanged(d.key, o->second);
            merged.add(d.key, changed ? ownNodes[d.key] : d.node);
            merged.kept += !changed && form != o->second;
        } else if (m_base.count(d.key)) {
            // Removed here: gone, unless another run changed it since.
            if (const auto was = m_file.find(d.key); was == m_file.end() || was->second == form)
                continue;
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s, removed here, was changed by another run since; kept",
                                  idOf(d.key).c_str());
            merged.add(d.key, d.node);
        } else {
            const auto was = m_file.find(d.key);
            merged.kept += was == m_file.end() || was->second != form;
            merged.add(d.key, d.node);
        }
    }
    std::set<std::string> toPlace;
    for (const Keyed& e : mine) {
        const auto placed = m_placed.find(e.key);
        const bool moved = placed != m_placed.end() && placed->second <= placement;
        if (merged.present.count(e.key)) {
            if (moved)
                toPlace.insert(e.key);
        } else if (absenceTells && !moved && !contentChanged(e.key, ownForms[e.key])) {
            if (m_file.count(e.key))
                COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s was removed from the library by another run; not written back",
                                      idOf(e.key).c_str());
        } else {
            merged.chosen[e.key] = e.node;
            toPlace.insert(e.key);
        }
    }
    place(merged, mine, toPlace);
    if (merged.kept > 0)
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: %d entries are written as another run left them in the library file",
                              merged.kept);
    return documentOf(merged);
}
