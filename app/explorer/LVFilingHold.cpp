/*
 * Keeps the hidden lists that tie a copy's final name to the exact file a run wrote. The
 * constructor creates a list and locks it, list() appends records and syncs them, and the
 * destructor unlinks the name before closing the descriptor that carries the lock.
 * settleKilledFilings comes from the other side: it finds lists by their name, tries their lock to
 * learn whether the run is gone, and holds the records against the library file and the files on
 * disk. Both sides depend on one name form and one record form, so a change to either must be made
 * in writer and reader together.
 */
#include "LVFilingHold.h"

#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVObject.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string listPrefix()
{
    // The host is part of the name because a process id means something on one machine only. The
    // constructor and settleKilledFilings must build the same prefix, or lists are never found
    // again.
    return ".zidorazi-filing-" + COVFileManager::HostName() + "-";
}

// "<pid>-XXXXXX" after the prefix: this machine's, not one whose name
// begins with this machine's ("host-b" beside "host").
bool writtenHere(const std::string& rest)
{
    const size_t dash = rest.find('-');
    // The 7 is the dash and the six characters mkostemp fills in. "4711-aB3xYz" has its dash at 4
    // and 11 characters, so it passes; "b-4711-aB3xYz", left over from host-b, has its dash at 1
    // and 13 characters instead of 8.
    if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7)
        return false;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i < dash ? !std::isdigit(static_cast<unsigned char>(rest[i]))
                     : i > dash && !std::isalnum(static_cast<unsigned char>(rest[i])))
            return false;
    return true;
}

// A name directly inside the folder.
bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Every file the library file names ("./" only keeps a name from reading as
// something else). False when it cannot be read whole: then no name is known
// to be free.
bool namesInLibrary(const std::string& libraryFile, std::set<std::string>* names)
{
    // A library file that does not exist names nothing, which is a full answer. If it is there but
    // not usable, or cannot be looked up, the answer is false.
    if (!COVFileManager::PathFileExist(libraryFile.c_str(), false))
        return access(libraryFile.c_str(), F_OK) != 0 && errno == ENOENT;
    bool wellFormed = true;
    xmlDocPtr doc = lvxml::readFile(libraryFile.c_str(), "resource library file", &wellFormed);
    if (!doc)
        return false;
    // Visits siblings in the loop and children by recursion, so a path counts at any depth. The
    // lambda is handed to itself because it cannot refer to its own name.
    const auto walk = [names](xmlNode* node, auto&& self) -> void {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            bool found = false;
            std::string path = lvxml::text(node, "path", &found);
            if (found) {
                // "./a.jpg" is kept as "a.jpg", the form the filing lists use, so the lookup in
                // settleList matches.
                if (path.compare(0, 2, "./") == 0)
                    path.erase(0, 2);
                names->insert(path);
            }
            self(node->children, self);
        }
    };
    walk(xmlDocGetRootElement(doc), walk);
    xmlFreeDoc(doc);
    return wellFormed;
}

std::vector<std::pair<std::string, LVCopyMark>> readList(int fd)
{
    std::string text;
    char buffer[65536];
    // Reads from the descriptor's current place, which is the start for a list just opened. A read
    // error ends the loop, and the whole records read up to there are still used.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, size_t(n));
    }
    std::vector<std::pair<std::string, LVCopyMark>> out;
    // Records end in a NUL; one cut by the kill is no record.
    for (size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1) {
        const std::string record = text.substr(at, end - at);
        LVCopyMark mark;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0;
        int used = 0;
        // %n does not count towards the 4; it gives the place where the name starts. For "64769
        // 131 2048 1700 a.jpg" used is 20, and the rest is "a.jpg". Taking the name by offset
        // keeps spaces inside it.
        if (std::sscanf(record.c_str(), "%llu %llu %lld %lld %n", &device, &inode, &size, &modified, &used) != 4 ||
            used <= 0)
            continue;
        mark.device = device;
        mark.inode = inode;
        mark.size = size;
        mark.modifiedNs = modified;
        out.emplace_back(record.substr(size_t(used)), mark);
    }
    return out;
}

// Removes the copies the list of a killed filing names that are still the
// files it wrote and that no entry names, then the list; how many went.
int settleList(const std::string& folder, const std::string& list, int fd, const std::set<std::string>& named)
{
    int removed = 0;
    for (const auto& [name, mark] : readList(fd)) {
        const std::string path = folder + "/" + name;
        LVCopyMark now;
        // plainName keeps the unlink inside the folder. The mark must still match in full: a file
        // put under the same name since then differs in inode, size or time and stays.
        if (!plainName(name) || named.count(name) || !LVMarkOf(path, &now) || !(now == mark))
            continue;
        if (::unlink(path.c_str()) == 0) {
            ++removed;
            COVObject::LogMessage(OV_LOG_WARNING,
                                  "Import: %s, copied by a run stopped while filing it, is named by no entry; removed",
                                  path.c_str());
        }
    }
    ::unlink(list.c_str());
    return removed;
}

} // namespace

bool LVMarkOf(const std::string& path, LVCopyMark* mark)
{
    // lstat, so that a symbolic link fails the regular-file test instead of lending the mark of
    // its target.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    mark->device = st.st_dev;
    mark->inode = st.st_ino;
    mark->size = st.st_size;
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    mark->modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

LVFilingHold::LVFilingHold(const std::string& folder)
{
    // Each attempt makes a new file with a new random ending. When none of the 16 can be kept,
    // m_fd stays -1 and held() is false.
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        std::string path = folder + "/" + listPrefix() + std::to_string(::getpid()) + "-XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return;
        // A start that took the lock first found it empty and removed it: another.
        struct stat st;
        // Only EWOULDBLOCK means that someone else has the lock. Any other failure is taken as a
        // file system that lends no locks, and the list is used without one.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        // A link count of 0 means the name was unlinked between its creation and the lock; records
        // written there could not be found by a later start.
        if (locked && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_fd = fd;
            m_path = path;
        } else {
            ::close(fd);
        }
    }
}

LVFilingHold::~LVFilingHold()
{
    if (m_fd < 0)
        return;
    // The name goes while the lock is still held. Closing first would leave a moment in which a
    // start could take the list for a killed run's.
    removeList();
    ::close(m_fd);
}

void LVFilingHold::removeList()
{
    // The exchange lets the unlink happen once, so the destructor does nothing more after an
    // explicit call.
    if (m_fd >= 0 && !std::exchange(m_removed, true))
        ::unlink(m_path.c_str());
}

bool LVFilingHold::list(const std::vector<std::pair<std::string, LVCopyMark>>& names)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    std::string records;
    for (const auto& [name, mark] : names) {
        char head[96];
        // Four numbers of at most 20 characters, four spaces and the closing NUL make 85, which
        // fits the 96.
        std::snprintf(head, sizeof head, "%llu %llu %lld %lld ", static_cast<unsigned long long>(mark.device),
                      static_cast<unsigned long long>(mark.inode), static_cast<long long>(mark.size),
                      static_cast<long long>(mark.modifiedNs));
        // NUL ends a record because it is the one byte besides '/' that a file name cannot hold.
        records += head + name + '\0';
    }
    // Appends, so the records of earlier calls stay valid.
    if (::lseek(m_fd, 0, SEEK_END) < 0 || !COVFileManager::WriteAll(m_fd, records.data(), records.size()))
        return false;
    // EINVAL says that this file cannot be synced at all, and it counts as success; other errors
    // mean the records may not be on disk.
    return ::fsync(m_fd) == 0 || errno == EINVAL;
}

int LVFilingHold::settleKilledFilings(const std::string& folder, const std::string& libraryFile)
{
    std::vector<std::string> lists;
    // The names are collected before any list is unlinked, so the folder does not change under
    // readdir by our own hand.
    if (DIR* dir = ::opendir(folder.c_str())) {
        const std::string prefix = listPrefix();
        while (const dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 &&
                writtenHere(entry->d_name + prefix.size()))
                lists.push_back(folder + "/" + entry->d_name);
        ::closedir(dir);
    }
    if (lists.empty())
        return 0;
    std::set<std::string> named;
    // Read once for all lists, and only when there is at least one, so an ordinary start does not
    // parse the library here.
    const bool whole = namesInLibrary(libraryFile, &named);
    int removed = 0;
    for (const std::string& list : lists) {
        // The name alone proves nothing about the file: O_NOFOLLOW refuses a symbolic link, and
        // the fstat below turns away what is not a regular file. The descriptor stays open, and
        // with it the lock, until the list is settled.
        const int fd = ::open(list.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Only this user's, and only a gone run's: a live one holds its lock
        // (and where no lock is lent nothing tells, so it stays).
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        if (whole)
            removed += settleList(folder, list, fd, named);
        else
            COVObject::LogMessage(OV_LOG_WARNING,
                                  "Import: the library file cannot be read whole; the copies listed in %s stay",
                                  list.c_str());
        ::close(fd);
    }
    return removed;
}
