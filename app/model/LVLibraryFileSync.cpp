#include "LVLibraryFileSync.h"

#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVXmlRead.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool isEntry(const xmlNode* node)
{
    return lvxml::nameIs(node, "Resource") || lvxml::nameIs(node, "Category");
}

// "Resource\n<id>": empty for an entry without an id.
std::string keyOf(xmlNode* node)
{
    bool found = false;
    const std::string id = lvxml::text(node, "id", &found);
    if (!found || id.empty())
        return {};
    return reinterpret_cast<const char*>(node->name) + std::string("\n") + id;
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

std::vector<xmlNode*> entriesOf(xmlNode* root)
{
    std::vector<xmlNode*> entries;
    for (xmlNode* n = root ? root->children : nullptr; n; n = n->next)
        if (isEntry(n))
            entries.push_back(n);
    return entries;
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
    for (xmlNode* entry : entriesOf(fileRoot))
        if (const std::string key = keyOf(entry); !key.empty())
            m_seenAtStart.insert(key);
}

void LVLibraryFileSync::noteHeld(xmlNode* ownRoot)
{
    m_held.clear();
    for (xmlNode* entry : entriesOf(ownRoot))
        if (const std::string key = keyOf(entry); !key.empty())
            m_held[key] = serialized(entry);
    // What the start read and did not take is not this run's to write back.
    for (const std::string& key : m_seenAtStart)
        if (!m_held.count(key))
            m_refused.insert(key);
    m_seenAtStart.clear();
}

void LVLibraryFileSync::noteRemoved(const char* element, const char* id)
{
    if (!element || !id || !*id)
        return;
    const std::string key = std::string(element) + "\n" + id;
    const auto held = m_held.find(key);
    m_removed[key] = held == m_held.end() ? std::string() : held->second;
}

bool LVLibraryFileSync::merge(xmlDocPtr own, const std::string& path)
{
    xmlNode* ownRoot = own ? xmlDocGetRootElement(own) : nullptr;
    if (!ownRoot)
        return true;
    std::vector<xmlNode*> mine = entriesOf(ownRoot);
    const auto drop = [&](xmlNode* node) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    };
    for (xmlNode*& node : mine)
        if (m_goneElsewhere.count(keyOf(node))) {
            drop(node);
            node = nullptr;
        }

    if (!COVFileManager::PathFileExist(path.c_str(), false))
        return true;
    bool wellFormed = true;
    xmlDocPtr disk = lvxml::readFile(path.c_str(), "resource library file", &wellFormed);
    xmlNode* diskRoot = disk ? xmlDocGetRootElement(disk) : nullptr;
    if (!lvxml::nameIs(diskRoot, "VozudodivResource")) {
        if (disk)
            xmlFreeDoc(disk);
        return false;
    }
    bool whole = wellFormed && knownVersion(diskRoot);
    std::set<std::string> onDisk;
    for (xmlNode* n = diskRoot->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (!isEntry(n) || !knownEntry(n) || keyOf(n).empty())
            whole = false;
        else
            onDisk.insert(keyOf(n));
    }

    // Removed by another run since this one last read or wrote the file,
    // and left here as it was: not written back.
    std::set<std::string> ownKeys;
    for (xmlNode*& node : mine) {
        if (!node)
            continue;
        const std::string key = keyOf(node);
        const auto held = m_held.find(key);
        if (whole && held != m_held.end() && !onDisk.count(key) && held->second == serialized(node)) {
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s was removed from the library by another run; not written back",
                                  key.substr(key.find('\n') + 1).c_str());
            m_goneElsewhere.insert(key);
            drop(node);
            node = nullptr;
            continue;
        }
        ownKeys.insert(key);
    }

    // Added by another run: written along, resources behind this run's
    // resources, categories at the end, as the file orders them.
    xmlNode* firstCategory = nullptr;
    for (xmlNode* node : mine)
        if (node && lvxml::nameIs(node, "Category")) {
            firstCategory = node;
            break;
        }
    int kept = 0;
    for (xmlNode* n : entriesOf(diskRoot)) {
        const std::string key = keyOf(n);
        if (key.empty() || !knownEntry(n) || ownKeys.count(key) || m_refused.count(key))
            continue;
        // Removed here: gone, unless the other run changed it since.
        if (const auto removed = m_removed.find(key);
            removed != m_removed.end() && (removed->second.empty() || removed->second == serialized(n)))
            continue;
        xmlNode* copy = xmlDocCopyNode(n, own, 1);
        if (!copy)
            continue;
        if (lvxml::nameIs(n, "Resource") && firstCategory)
            xmlAddPrevSibling(firstCategory, copy);
        else
            xmlAddChild(ownRoot, copy);
        ++kept;
    }
    if (kept > 0)
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: %d entries another run wrote to the library file are kept", kept);
    xmlFreeDoc(disk);
    return whole;
}

LVLibraryFileSync::Lock::Lock(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::string lockPath = path.substr(0, name) + "." + path.substr(name) + ".lock";
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: no lock on the library file can be taken (%s); written without",
                              lvxml::systemReason(errno).c_str());
        return;
    }
    // Another run holds it for a read and a write: a moment.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the lock on the library file is not to be had; written without it");
}

LVLibraryFileSync::Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
