/*
 * Decides what becomes of a removed photo's file, and deletes it only when nothing speaks against
 * it. A file is known by a mark made of its device, inode, size and modification time, so a file
 * replaced or altered since the removal no longer fits. The ids and files that the library
 * document names are gathered once, then each removal is judged against them and against the
 * file's mark at that moment. The judging functions touch no disk; the settling one reads the
 * mark, asks them and acts.
 */
#include "LVRemovedFiles.h"

#include "ModelXml.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVXmlRead.h"

#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// lstat marks a symbolic link itself, not its target. An empty mark stands for no file there, or a
// directory.
std::string LVFileMark(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return {};
    return LVFileMark(st);
}

std::string LVFileMark(const struct stat& st)
{
    return LVFileMark(st.st_dev, st.st_ino, st.st_size,
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
}

std::string LVFileMark(uint64_t device, uint64_t inode, int64_t size, int64_t modifiedNs)
{
    // One string made once: a start marks every entry's file.
    std::string mark;
    // A 64-bit number takes at most 20 characters, sign included, and a colon makes 21; part's 24
    // bytes therefore always suffice for to_chars. Device 2049, inode 77, size 5000 and a time of
    // 1 s 5 ns give "2049:77:5000:1000000005".
    mark.reserve(4 * 21);
    char part[24];
    const auto put = [&](auto value) {
        if (!mark.empty())
            mark += ':';
        mark.append(part, std::to_chars(part, part + sizeof part, value).ptr);
    };
    put(device);
    put(inode);
    put(size);
    put(modifiedNs);
    return mark;
}

bool LVSameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    struct stat sa {}, sb {};
    // Equal paths match without a look at the disk, even when no file is there. Otherwise two hard
    // links to one file match, while a symbolic link and its target do not.
    return a == b || (::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sameFile(sa, sb));
}

LVNamedFiles::LVNamedFiles(xmlNode* root, const std::function<std::string(const std::string&)>& resolve)
{
    for (xmlNode* entry = root ? root->children : nullptr; entry; entry = entry->next) {
        if (!lvxml::nameIs(entry, "Resource"))
            continue;
        // The id is noted before the path is looked at, so an entry without a usable path still
        // counts as written.
        m_ids.insert(lvxml::text(entry, "id"));
        xmlNode* context = OVXmlFirstElement(entry);
        bool found = false;
        const std::string stored = context ? lvxml::text(context, "path", &found) : std::string();
        const std::string full = found ? resolve(stored) : std::string();
        if (!full.empty())
            m_byName.emplace(fileNameOf(full), full);
    }
}

bool LVNamedFiles::names(const std::string& path) const
{
    // Only entries with the same last path part are compared, which spares an lstat for every
    // other entry of the library.
    const auto [from, to] = m_byName.equal_range(fileNameOf(path));
    for (auto it = from; it != to; ++it)
        if (LVSameFile(it->second, path))
            return true;
    return false;
}

// The order matters: a kept entry outweighs everything, and an empty markNow must be seen as Gone
// before the comparison would call it Another. With "1:2:3:4" then and "1:2:3:9" now, the file was
// modified since and the answer is Another.
LVRemoval LVJudgeRemoval(const std::string& markThen, const std::string& markNow, bool entryWritten, bool named)
{
    if (entryWritten)
        return LVRemoval::EntryKept;
    if (markNow.empty())
        return LVRemoval::Gone;
    if (markNow != markThen)
        return LVRemoval::Another;
    return named ? LVRemoval::Named : LVRemoval::Delete;
}

LVRevival LVJudgeRevival(bool there, const std::string& markSeen, const std::string& markNow)
{
    if (!there)
        return LVRevival::Gone;
    // Without a mark from before there is nothing to compare, so a file that is there is taken as
    // the one written back.
    if (markSeen.empty() || markNow == markSeen)
        return LVRevival::WrittenBack;
    return LVRevival::Another;
}

LVRemoval LVSettleRemoval(const LVRemovedFile& removal, const LVNamedFiles& written)
{
    const char* file = removal.file.c_str();
    const std::string now = LVFileMark(removal.file);
    // The names are searched only when the file is there; for a missing one the verdict never
    // depends on them.
    const LVRemoval verdict = LVJudgeRemoval(removal.mark, now, written.holds(removal.id),
                                             !now.empty() && written.names(removal.file));
    switch (verdict) {
    case LVRemoval::Delete:
        // ENOENT means the file went between the mark and here, which is the wanted end. Another
        // failure is only logged: the verdict returned is still Delete.
        if (::unlink(file) != 0 && errno != ENOENT)
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: the file %s of a removed photo cannot be deleted (%s)", file,
                                  lvxml::systemReason(errno).c_str());
        break;
    case LVRemoval::Gone:
        break;
    case LVRemoval::EntryKept:
        COVObject::LogMessage(OV_LOG_INFO,
                              "ZOR: the file %s stays: another run changed its entry since it was removed here", file);
        break;
    case LVRemoval::Another:
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: the file %s is not the one a removal named; it stays", file);
        break;
    case LVRemoval::Named:
        COVObject::LogMessage(OV_LOG_INFO, "ZOR: the file %s of a removed photo stays: another entry of the library names it",
                              file);
        break;
    }
    return verdict;
}
