/*
 * Loads a photo library's AlbumData.xml into memory and answers questions about its albums by
 * index or by name. A load empties the old contents, works out the path from a preference, reads
 * the file under a size limit and parses it. It then fills m_photos before m_albums, because an
 * album lists photo IDs that are looked up among the photos already read. The getters work from
 * those two collections and do not touch the file again.
 */
#include "CAlbumeta.h"

#include "OVCoreLib/OVXmlRead.h"

#include "COVIphotoItem.h"
#include "COVIphotoMenu.h"
#include "OVCoreLib/OVPreferences.h"
#include "PlistNodes.h"

#include <libxml/parser.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a whole regular file of at most maxBytes. Refusing anything but a
// regular file keeps a FIFO or device named by the preference from blocking us.
bool readRegularFile(const std::string& path, long long maxBytes, std::string* bytes)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the fstat below gets
    // the chance to reject it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    if (ok) {
        bytes->clear();
        // The size is just a first reservation. The loop reads until read answers 0, so a file
        // that changes length meanwhile is taken as found, up to maxBytes.
        bytes->reserve(static_cast<size_t>(st.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            // Tested before appending, so bytes never outgrows the limit: with maxBytes 100 000, a
            // first chunk of 65 536 is kept, and a second full one would make 131 072 and fails
            // the read.
            if (static_cast<long long>(bytes->size()) + n > maxBytes) {
                ok = false; // grew while we read
                break;
            }
            bytes->append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // After a failure bytes may hold part of the file, so its content counts only when the answer
    // is true.
    return ok;
}

} // namespace

CAlbumeta::CAlbumeta() = default;

CAlbumeta::~CAlbumeta()
{
    m_albums.removeAllObjectAndMemory();
    m_photos.clear();
}

void CAlbumeta::clear()
{
    // Albums go before photos because their menus were handed pointers to items looked up in
    // m_photos.
    m_albums.removeAllObjectAndMemory();
    m_photos.clear();
}

// Writes path only on success; on false the caller's string is unchanged.
bool CAlbumeta::indexFilePath(std::string* path)
{
    std::string library;
    if (!OVCopyAppPreference(ALBUMETA_PREFERENCE_DOMAIN, ALBUMETA_PREFERENCE_KEY, &library)) {
        COVObject::LogMessage(OV_LOG_INFO, "(Albumeta) no photo library: preference %s not set",
                              ALBUMETA_PREFERENCE_KEY);
        return false;
    }
    if (!library.empty() && library.front() == '~') {
        const char* home = std::getenv("HOME");
        if (!home) {
            COVObject::LogMessage(OV_LOG_ERROR, "(Albumeta) no home folder for the photo library path");
            return false;
        }
        // Only the tilde is replaced: with HOME=/home/u, "~/Pictures" becomes "/home/u/Pictures",
        // and the file name is added after it.
        library.replace(0, 1, home);
    }
    library += "/AlbumData.xml";
    // A longer path would have been cut short and led to another file.
    if (library.size() >= kMaxPathBytes) {
        COVObject::LogMessage(OV_LOG_ERROR, "(Albumeta) photo library path too long (%zu bytes)", library.size());
        return false;
    }
    *path = library;
    return true;
}

bool CAlbumeta::loadIphotoData()
{
    // Cleared before anything can fail, so a failed load leaves no albums from an earlier library.
    clear();
    std::string path;
    if (!indexFilePath(&path))
        return false;
    return readIndex(path);
}

bool CAlbumeta::readIndex(const std::string& path)
{
    std::string bytes;
    xmlDocPtr doc = nullptr;
    bool wellFormed = false;
    // The parser takes its length as an int, hence the INT_MAX test before the cast below.
    if (readRegularFile(path, kMaxIndexBytes, &bytes) && bytes.size() <= INT_MAX) {
        // No network, no entity substitution, no DTD loading; recover from
        // damage so a cut-off index still yields what it holds.
        // A document declaring entities is refused there.
        const int options = XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        doc = OVXmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), options, "(Albumeta) index file",
                              &wellFormed);
    }
    if (!doc) {
        COVObject::LogMessage(OV_LOG_ERROR, "ERR:(Albumeta) read iphoto configfile err");
        COVObject::LogMessage(OV_LOG_ERROR, "(Albumeta) index file: %s", path.c_str());
        return false;
    }
    bytes = std::string(); // the tree holds what we need now
    if (!wellFormed)
        COVObject::LogMessage(OV_LOG_WARNING, "(Albumeta) index file damaged, reading what it holds: %s", path.c_str());

    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        xmlFreeDoc(doc);
        return false;
    }
    // The root's first child may be whitespace text or a comment, so step to the first element.
    xmlNodePtr top = root->children;
    while (top && top->type != XML_ELEMENT_NODE)
        top = top->next;
    if (albumeta::isElement(top, "dict")) {
        // Photos must be loaded first: readAlbums resolves its IDs through m_photos and would find
        // none.
        m_photos.loadItemForXmlNode(albumeta::nextElement(albumeta::childKey(top, "Master Image List"), "dict"),
                                    !wellFormed);
        readAlbums(albumeta::nextElement(albumeta::childKey(top, "List of Albums"), "array"), !wellFormed);
    }
    xmlFreeDoc(doc);
    // True means that the document was parsed and had a root; it may still have given no albums.
    return true;
}

void CAlbumeta::readAlbums(xmlNodePtr albumArray, bool damaged)
{
    if (!albumArray)
        return;
    // Counts photos over all albums together, so one limit bounds the whole load. A photo listed
    // in two albums counts twice.
    long long entries = 0;
    for (xmlNodePtr dict = albumArray->children; dict; dict = dict->next) {
        if (!albumeta::isElement(dict, "dict"))
            continue;
        // An album cut off by damage keeps its complete photos; its type and
        // name must be whole, and its last photo ID may be cut.
        const bool cutOff = damaged && albumeta::onOpenTail(dict);
        if (m_albums.getCount() >= kMaxAlbums) {
            COVObject::LogMessage(OV_LOG_WARNING, "(Albumeta) album list cut at %d albums", kMaxAlbums);
            return;
        }
        // Albums without a type or name, and those of type "Event", are skipped and take no index,
        // so indexes count kept albums, not entries in the file.
        const std::optional<std::string> type = albumeta::valueForKey(dict, "Album Type", "string");
        if (!type || *type == "Event")
            continue;
        const std::optional<std::string> name = albumeta::valueForKey(dict, "AlbumName", "string");
        if (!name)
            continue;
        if (cutOff
            && (albumeta::onOpenTail(albumeta::nextElement(albumeta::childKey(dict, "Album Type"), "string"))
                || albumeta::onOpenTail(albumeta::nextElement(albumeta::childKey(dict, "AlbumName"), "string")))) {
            COVObject::LogMessage(OV_LOG_WARNING, "(Albumeta) album cut off before its name was whole; dropped");
            continue;
        }
        auto* menu = new COVIphotoMenu;
        menu->setName(name->c_str());
        xmlNodePtr keyList = albumeta::nextElement(albumeta::childKey(dict, "KeyList"), "array");
        // A cut ID must not be looked up: "1234" cut to "12" could match a different photo.
        for (xmlNodePtr id = keyList ? keyList->children : nullptr; id; id = id->next) {
            if (!albumeta::isElement(id, "string") || (cutOff && albumeta::onOpenTail(id)))
                continue;
            const std::optional<std::string> text = albumeta::elementText(id);
            COVIphotoItem* photo = text ? m_photos.getItemByID(text->c_str()) : nullptr;
            if (!photo)
                continue;
            // The break leaves this album alone. It is still added with what it has, and later
            // albums are added too, but empty.
            if (entries >= kMaxAlbumEntries) {
                COVObject::LogMessage(OV_LOG_WARNING, "(Albumeta) album contents cut at %lld photos", kMaxAlbumEntries);
                break;
            }
            menu->addItem(photo);
            ++entries;
        }
        if (cutOff)
            COVObject::LogMessage(OV_LOG_WARNING, "(Albumeta) album \"%s\" cut off; keeping its %d complete photos", name->c_str(),
                                  menu->getItemCount());
        // From here m_albums owns the menu and frees it in clear or the destructor.
        m_albums.addObject(menu);
    }
}

// The cast holds because readAlbums puts nothing but COVIphotoMenu objects into m_albums.
COVIphotoMenu* CAlbumeta::album(int index) const
{
    return static_cast<COVIphotoMenu*>(m_albums.getObjectByIndex(index));
}

// Exact, case-sensitive match in file order; when two albums share a name, the first one answers
// and the other is reachable by index.
COVIphotoMenu* CAlbumeta::albumNamed(const char* name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < m_albums.getCount(); ++i) {
        const char* albumName = album(i)->getName();
        if (albumName && std::strcmp(albumName, name) == 0)
            return album(i);
    }
    return nullptr;
}

int CAlbumeta::getMenuCount() const
{
    return m_albums.getCount();
}

const char* CAlbumeta::getMenuName(int index) const
{
    const COVIphotoMenu* menu = album(index);
    return menu ? menu->getName() : nullptr;
}

int CAlbumeta::getPhotoCount(int index) const
{
    const COVIphotoMenu* menu = album(index);
    return menu ? menu->getItemCount() : 0;
}

// An unknown name and an empty album both give 0; albumNamed tells them apart.
int CAlbumeta::getPhotoCount(const char* albumName) const
{
    const COVIphotoMenu* menu = albumNamed(albumName);
    return menu ? menu->getItemCount() : 0;
}

// The photo's position comes first and the album's second; swapping them compiles but reads
// another entry.
const char* CAlbumeta::getPhotoPath(int photo, int index) const
{
    const COVIphotoMenu* menu = album(index);
    const COVIphotoItem* item = menu ? menu->getItemByIndex(photo) : nullptr;
    return item ? item->getPath() : nullptr;
}

const char* CAlbumeta::getPhotoPath(int photo, const char* albumName) const
{
    const COVIphotoMenu* menu = albumNamed(albumName);
    const COVIphotoItem* item = menu ? menu->getItemByIndex(photo) : nullptr;
    return item ? item->getPath() : nullptr;
}
