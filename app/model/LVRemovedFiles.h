#pragma once
// The files of photos a run removed, deleted with the write that leaves
// their entries out, under the library lock. A file is known by its mark
// (device, inode, size, modification) as the run last saw it, never by a
// look when the user removes the photo: what stands at its name then, or
// when the write comes, may be another file (another run removed the photo
// too, and an import took the freed name, as camera names repeat). Such a file stays, and so does one an
// entry of the library as written names, or whose entry is written still.
#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

// The mark of the entry at path, not through a link (a link is its own
// file); empty when there is none, or it is a folder.
std::string LVFileMark(const std::string& path);
// The same mark from its parts (modified: nanoseconds since the epoch), as
// a caller that looked at the file already has them.
std::string LVFileMark(uint64_t device, uint64_t inode, int64_t size, int64_t modifiedNs);
// The same mark from the look a caller took (lstat's, not through a link).
std::string LVFileMark(const struct stat& st);

// Whether a and b are one file: the same path, or the same device and
// inode (not through a link).
bool LVSameFile(const std::string& a, const std::string& b);

struct LVRemovedFile {
    std::string id;   // its entry's
    std::string file; // its full path
    std::string mark; // as the run last saw it
    uint64_t number = 0;
};

// The files and ids the resource entries of a library document name: made
// once for a write, then asked for each of its removals.
class LVNamedFiles {
public:
    // resolve: an entry's stored path to its full path (empty: unsafe).
    LVNamedFiles(xmlNode* root, const std::function<std::string(const std::string&)>& resolve);
    bool holds(const std::string& id) const { return m_ids.count(id) != 0; }
    // Whether an entry names the file at path: by its name first, then by
    // the file, once resolved (the same device and inode).
    bool names(const std::string& path) const;

private:
    std::unordered_set<std::string> m_ids;
    std::unordered_multimap<std::string, std::string> m_byName; // file name, full path
};

enum class LVRemoval {
    Delete,    // the very file removed, named by nothing written
    Gone,      // nothing there: no fault
    Another,   // another file stands at its name now
    EntryKept, // another run changed its entry since: written still
    Named,     // another entry of the library names the file
};
// What becomes of a removed file (marks as LVFileMark gives them).
LVRemoval LVJudgeRemoval(const std::string& markThen, const std::string& markNow, bool entryWritten, bool named);

enum class LVRevival {
    WrittenBack, // the very file this run saw, or none was seen
    Gone,        // nothing there
    Another,     // another file took its name since this run saw it
};
// Whether an entry another run removed, and this run changed since, is
// written back: only over the file this run saw it name (markSeen, empty
// when not known: then as long as a file is there). Another file of its
// name is another photo's (an import took the freed name, as camera names
// repeat), even when no entry written names it yet.
LVRevival LVJudgeRevival(bool there, const std::string& markSeen, const std::string& markNow);

// With the library lock held, right after the write whose document named
// holds: deletes the removed file when it is the very one and nothing
// written names it; otherwise it stays, with a log line. One already gone
// is no fault.
LVRemoval LVSettleRemoval(const LVRemovedFile& removal, const LVNamedFiles& written);
