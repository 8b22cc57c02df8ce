#include "LVLibraryPending.h"

#include "LVLibraryFolder.h"
#include "LVRemovedFiles.h"
#include "ModelXml.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVXmlRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = ".lvResourceConfig.pending-";
const char kSuffix[] = ".xml";
const char kMark[] = "VozudodivPendingLibraryWrite";

std::string randomPart()
{
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", device(), device());
    return text;
}

// <Entry><Key>..</Key><Form>..</Form></Entry> under a new element name.
void addForms(xmlNode* parent, const char* name, const std::map<std::string, std::string>& forms)
{
    xmlNode* list = xmlNewChild(parent, nullptr, BAD_CAST name, nullptr);
    for (const auto& [key, form] : forms) {
        xmlNode* entry = xmlNewChild(list, nullptr, BAD_CAST "Entry", nullptr);
        xmlNewTextChild(entry, nullptr, BAD_CAST "Key", BAD_CAST key.c_str());
        xmlNewTextChild(entry, nullptr, BAD_CAST "Form", BAD_CAST form.c_str());
    }
}

xmlNode* child(xmlNode* parent, const char* name)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (lvxml::nameIs(n, name))
            return n;
    return nullptr;
}

std::string textOf(xmlNode* node)
{
    xmlChar* text = node ? xmlNodeGetContent(node) : nullptr;
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

bool readForms(xmlNode* list, std::map<std::string, std::string>* forms)
{
    if (!list)
        return false;
    for (xmlNode* e = list->children; e; e = e->next)
        if (lvxml::nameIs(e, "Entry")) {
            xmlNode* key = child(e, "Key");
            if (!key || !child(e, "Form"))
                return false;
            (*forms)[textOf(key)] = textOf(child(e, "Form"));
        }
    return true;
}

// The library a pending file is made for: its folder, links resolved, as
// this run reached it.
std::string libraryMark(const std::string& folder)
{
    char* real = ::realpath(folder.c_str(), nullptr);
    std::string mark = real ? real : folder;
    std::free(real);
    return mark;
}

// ... and the folder itself, whatever the path to it (another mount of it,
// a bind mount, a moved home): its device and inode. Empty when unknown.
std::string folderIdentity(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

// The library this run reached, by both.
struct Library {
    std::string path;
    std::string identity;
};

// Made for this library: the same folder, or the same path to it (a
// file of a run on another machine, whose device numbers differ; one kept
// before the folder's identity was written).
bool madeFor(const Library& library, const std::string& path, const std::string& identity)
{
    return path == library.path || (!identity.empty() && identity == library.identity);
}

enum class Read { Taken, NotOurs, Unread, OtherLibrary, Unmarked };

Read readPending(const std::string& path, const Library& library, LVPendingWrite* out)
{
    bool wellFormed = true;
    std::shared_ptr<xmlDoc> doc(lvxml::readFile(path.c_str(), "pending library write", &wellFormed), [](xmlDocPtr d) {
        if (d)
            xmlFreeDoc(d);
    });
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root && wellFormed && !lvxml::nameIs(root, kMark))
        return Read::NotOurs;
    bool marked = false;
    const std::string madeForPath = root ? lvxml::text(root, "library", &marked) : std::string();
    if (root && wellFormed && !marked)
        return Read::Unmarked;
    if (root && wellFormed && !madeFor(library, madeForPath, lvxml::text(root, "folder")))
        return Read::OtherLibrary;
    xmlNode* own = OVXmlFirstElement(child(root, "Own"));
    xmlNode* placed = child(root, "Placed");
    if (!wellFormed || !lvxml::nameIs(own, "VozudodivResource") || !placed
        || !readForms(child(root, "Base"), &out->unwritten.base) || !readForms(child(root, "File"), &out->unwritten.file))
        return Read::Unread;
    for (xmlNode* k = placed->children; k; k = k->next)
        if (lvxml::nameIs(k, "Key"))
            out->unwritten.placed.insert(textOf(k));
    // Absent in a file kept before the marks were: its changes are made as
    // they were then.
    xmlNode* seen = child(root, "Seen");
    for (xmlNode* e = seen ? seen->children : nullptr; e; e = e->next)
        if (lvxml::nameIs(e, "Entry"))
            if (std::string id = textOf(child(e, "Id")), mark = textOf(child(e, "Mark")); !id.empty() && !mark.empty())
                out->unwritten.seen.emplace(std::move(id), std::move(mark));
    // Anyone may write a file of this name: a removal names a file inside
    // this folder only (LVLibraryFolder.h), never one above or beside it.
    const std::string folder = path.substr(0, path.rfind('/'));
    xmlNode* removed = child(root, "Removed");
    for (xmlNode* e = removed ? removed->children : nullptr; e; e = e->next) {
        if (!lvxml::nameIs(e, "Entry"))
            continue;
        const std::string id = textOf(child(e, "Id")), name = textOf(child(e, "Name"));
        const std::string mark = textOf(child(e, "Mark"));
        const std::string file = LVFileInFolder(folder, name);
        if (!id.empty() && !file.empty() && !mark.empty())
            out->removals.push_back({id, file, mark});
        else
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the pending library changes in %s name a removed photo's file "
                                                  "\"%s\" %s; not deleted",
                                  path.c_str(), name.c_str(),
                                  mark.empty() ? "without its mark" : "that is not a file of the folder");
    }
    std::shared_ptr<xmlDoc> ownDoc(xmlNewDoc(BAD_CAST "1.0"), [](xmlDocPtr d) {
        if (d)
            xmlFreeDoc(d);
    });
    xmlNode* copy = ownDoc ? xmlDocCopyNode(own, ownDoc.get(), 1) : nullptr;
    if (!copy)
        return Read::Unread;
    xmlDocSetRootElement(ownDoc.get(), copy);
    out->own = ownDoc;
    out->path = path;
    return Read::Taken;
}

// Moves the file to ".lvResourceConfig.<kind>-<random>.xml" beside it;
// why says what is wrong with it.
void keepAside(const std::string& folder, const std::string& path, const char* kind, const char* why)
{
    const std::string aside = folder + "/.lvResourceConfig." + kind + "-" + randomPart() + ".xml";
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the pending library changes in %s %s; kept aside as %s",
                              path.c_str(), why, aside.c_str());
    else
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the pending library changes in %s %s; left there (%s)",
                              path.c_str(), why, lvxml::systemReason(errno).c_str());
}

// The pending files of folder, oldest first.
std::vector<std::pair<struct stat, std::string>> pendingFiles(const std::string& folder)
{
    return LVFilesBesideLibrary(folder, kPrefix, kSuffix);
}

} // namespace

bool LVPendingWriteBytes(const std::string& folder, LVOwnedXmlDoc own, const LVLibraryFileSync::Unwritten& unwritten,
                         const std::vector<LVPendingRemoval>& removals, std::string* bytes, std::string* reason)
{
    xmlNode* ownRoot = own ? xmlDocGetRootElement(own.get()) : nullptr;
    LVOwnedXmlDoc doc(ownRoot ? xmlNewDoc(BAD_CAST "1.0") : nullptr, xmlFreeDoc);
    xmlNode* root = doc ? xmlNewNode(nullptr, BAD_CAST kMark) : nullptr;
    if (root)
        xmlDocSetRootElement(doc.get(), root);
    xmlNode* ownList = root ? xmlNewChild(root, nullptr, BAD_CAST "Own", nullptr) : nullptr;
    if (!ownList) {
        *reason = lvxml::systemReason(ENOMEM);
        return false;
    }
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "1");
    xmlNewProp(root, BAD_CAST "library", BAD_CAST libraryMark(folder).c_str());
    if (const std::string identity = folderIdentity(folder); !identity.empty())
        xmlNewProp(root, BAD_CAST "folder", BAD_CAST identity.c_str());
    // Moved, not copied: own is ours alone, and neither document has a
    // dictionary or namespaces its nodes would still point into.
    xmlUnlinkNode(ownRoot);
    xmlAddChild(ownList, ownRoot);
    own.reset();
    addForms(root, "Base", unwritten.base);
    addForms(root, "File", unwritten.file);
    xmlNode* placed = xmlNewChild(root, nullptr, BAD_CAST "Placed", nullptr);
    for (const std::string& key : unwritten.placed)
        xmlNewTextChild(placed, nullptr, BAD_CAST "Key", BAD_CAST key.c_str());
    // The files of the changed entries as the run saw them; a reader that
    // does not know the element passes over it.
    if (!unwritten.seen.empty()) {
        xmlNode* seen = xmlNewChild(root, nullptr, BAD_CAST "Seen", nullptr);
        for (const auto& [id, mark] : unwritten.seen) {
            xmlNode* entry = xmlNewChild(seen, nullptr, BAD_CAST "Entry", nullptr);
            xmlNewTextChild(entry, nullptr, BAD_CAST "Id", BAD_CAST id.c_str());
            xmlNewTextChild(entry, nullptr, BAD_CAST "Mark", BAD_CAST mark.c_str());
        }
    }
    // Absent when there are none: such a file reads as one made before
    // removals were kept.
    xmlNode* removed = nullptr;
    LVResolvedFolders folders;
    for (const LVPendingRemoval& removal : removals) {
        const std::string name = LVPathInFolder(folder, removal.file, &folders);
        if (name.empty()) {
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the file %s of a removed photo is not in the library's folder; "
                                                  "not kept to be deleted later",
                                  removal.file.c_str());
            continue;
        }
        // The mark the run last saw: what stands at its name now may be
        // another file already.
        const std::string& mark = removal.mark;
        if (mark.empty() || LVFileMark(removal.file).empty())
            continue; // gone already: nothing to delete later
        if (!removed)
            removed = xmlNewChild(root, nullptr, BAD_CAST "Removed", nullptr);
        xmlNode* entry = xmlNewChild(removed, nullptr, BAD_CAST "Entry", nullptr);
        xmlNewTextChild(entry, nullptr, BAD_CAST "Id", BAD_CAST removal.id.c_str());
        xmlNewTextChild(entry, nullptr, BAD_CAST "Name", BAD_CAST name.c_str());
        xmlNewTextChild(entry, nullptr, BAD_CAST "Mark", BAD_CAST mark.c_str());
    }
    return lvxml::fileBytes(doc.get(), folder + "/" + kPrefix + "*" + kSuffix, bytes, reason);
}

std::string LVWritePendingWrite(const std::string& folder, const std::string& bytes, std::string* reason)
{
    const std::string path = folder + "/" + kPrefix + randomPart() + kSuffix;
    return lvxml::writeFileAtomically(path, bytes, reason) ? path : std::string();
}

bool LVHasPendingWrites(const std::string& folder)
{
    return !pendingFiles(folder).empty();
}

std::vector<LVPendingWrite> LVReadPendingWrites(const std::string& folder)
{
    std::vector<LVPendingWrite> taken;
    const Library library{libraryMark(folder), folderIdentity(folder)};
    for (const auto& [st, path] : pendingFiles(folder)) {
        LVPendingWrite pending;
        const Read read = readPending(path, library, &pending);
        if (read == Read::NotOurs) {
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: %s is not this program's pending library changes; left as it is",
                                  path.c_str());
        } else if (read == Read::Unread) {
            keepAside(folder, path, "unread", "cannot be read");
        } else if (read == Read::OtherLibrary) {
            keepAside(folder, path, "other", "were made for another library");
        } else if (read == Read::Unmarked) {
            // Which library it was made for is not known: merged into
            // another, each of its photos would show twice.
            keepAside(folder, path, "other", "do not say which library they were made for");
        } else {
            pending.device = st.st_dev;
            pending.inode = st.st_ino;
            taken.push_back(std::move(pending));
        }
    }
    return taken;
}

bool LVRemovePendingWrite(const LVPendingWrite& pending)
{
    struct stat st {};
    if (::lstat(pending.path.c_str(), &st) != 0 || st.st_dev != pending.device || st.st_ino != pending.inode)
        return false;
    return ::unlink(pending.path.c_str()) == 0;
}
