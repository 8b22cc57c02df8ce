/*
 * Keeps lists of removed photos' files on disk as small XML files beside the library. Writing
 * builds the document in memory and puts it under a fresh random name in one atomic step; reading
 * finds the records by prefix and suffix, checks the root element and turns each stored relative
 * name into a full path in the folder. A record that cannot be understood is renamed out of the
 * way, and a single bad entry is left out while the rest of its record is used. The caller drops a
 * record by its path when done with it.
 */
#include "LVRemovalRecord.h"

#include "LVLibraryFolder.h"
#include "ModelXml.h"

#include "OVCoreLib/COVObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = ".lvResourceConfig.removing-";
const char kSuffix[] = ".xml";
const char kMark[] = "VozudodivRemovedFiles";

using OwnedDoc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// Two 32-bit values as 8 hex digits each, 16 in all plus the ending zero, hence the 17 bytes: 0x1f
// and 0xabc give "0000001f00000abc".
std::string randomPart()
{
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", device(), device());
    return text;
}

// Takes the first child of that name. A missing child and an empty one both give an empty string,
// which the reader refuses either way.
std::string textOf(xmlNode* parent, const char* name)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (lvxml::nameIs(n, name)) {
            xmlChar* text = xmlNodeGetContent(n);
            std::string out = text ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
            return out;
        }
    return {};
}

// The records of folder, oldest first.
std::vector<std::pair<struct stat, std::string>> recordFiles(const std::string& folder)
{
    return LVFilesBesideLibrary(folder, kPrefix, kSuffix);
}

void keepAside(const std::string& folder, const std::string& path)
{
    const std::string aside = folder + "/.lvResourceConfig.unread-" + randomPart() + ".xml";
    // RENAME_NOREPLACE makes the rename fail rather than overwrite a file already set aside. The
    // new name lacks kPrefix, so recordFiles does not ask for it again; if the rename fails, the
    // record keeps its name and is met again at the next read.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the record of removed photos' files %s cannot be read; nothing in it "
                                              "is deleted; kept aside as %s",
                              path.c_str(), aside.c_str());
    else
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the record of removed photos' files %s cannot be read; nothing in it "
                                              "is deleted; left there (%s)",
                              path.c_str(), lvxml::systemReason(errno).c_str());
}

} // namespace

std::string LVWriteRemovalRecord(const std::string& folder, const std::vector<LVRecordedRemoval>& removals,
                                 std::string* reason)
{
    OwnedDoc doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlNode* root = doc ? xmlNewNode(nullptr, BAD_CAST kMark) : nullptr;
    if (!root) {
        *reason = lvxml::systemReason(ENOMEM);
        return {};
    }
    // From here the document owns root, so freeing doc frees the whole tree.
    xmlDocSetRootElement(doc.get(), root);
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "1");
    for (const LVRecordedRemoval& removal : removals) {
        xmlNode* entry = xmlNewChild(root, nullptr, BAD_CAST "Entry", nullptr);
        // xmlNewTextChild escapes the text, which xmlNewChild does not: a file named "a&b.jpg" is
        // stored as "a&amp;b.jpg" and reads back unchanged.
        xmlNewTextChild(entry, nullptr, BAD_CAST "Id", BAD_CAST removal.id.c_str());
        xmlNewTextChild(entry, nullptr, BAD_CAST "Name", BAD_CAST removal.name.c_str());
        xmlNewTextChild(entry, nullptr, BAD_CAST "Mark", BAD_CAST removal.mark.c_str());
    }
    const std::string path = folder + "/" + kPrefix + randomPart() + kSuffix;
    std::string bytes;
    if (!lvxml::fileBytes(doc.get(), path, &bytes, reason) || !lvxml::writeFileAtomically(path, bytes, reason))
        return {};
    return path;
}

// Looks at file names only, so a record that cannot be read counts too.
bool LVHasRemovalRecords(const std::string& folder)
{
    return !recordFiles(folder).empty();
}

std::vector<LVRemovalRecord> LVReadRemovalRecords(const std::string& folder)
{
    std::vector<LVRemovalRecord> records;
    for (const auto& [st, path] : recordFiles(folder)) {
        bool wellFormed = true;
        OwnedDoc doc(lvxml::readFile(path.c_str(), "record of removed photos' files", &wellFormed), xmlFreeDoc);
        xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        // A document that came back but was not well formed is refused as well, since entries
        // could be missing or cut short in it.
        if (!root || !wellFormed || !lvxml::nameIs(root, kMark)) {
            keepAside(folder, path);
            continue;
        }
        LVRemovalRecord record{path, {}};
        for (xmlNode* e = root->children; e; e = e->next) {
            if (!lvxml::nameIs(e, "Entry"))
                continue;
            const std::string id = textOf(e, "Id"), name = textOf(e, "Name"), mark = textOf(e, "Mark");
            const std::string file = LVFileInFolder(folder, name);
            if (!id.empty() && !file.empty() && !mark.empty())
                record.removals.push_back({id, file, mark});
            else
                COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the record %s names a removed photo's file \"%s\" %s; not "
                                                      "deleted",
                                      path.c_str(), name.c_str(),
                                      mark.empty() ? "without its mark" : "that is not in the library's folder");
        }
        // Kept even when no removal in it was usable, so that the caller still gets its path and
        // can drop it.
        records.push_back(std::move(record));
    }
    return records;
}

bool LVDropRemovalRecord(const std::string& path)
{
    // A record already gone counts as dropped, so a repeated call succeeds.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
