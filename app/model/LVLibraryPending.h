#pragma once
// A run's library changes kept aside at its end when its write could not
// get the lock in time (another run holds it): a file of the resource folder
// named ".lvResourceConfig.pending-<random>.xml" whose root element,
// <VozudodivPendingLibraryWrite>, marks it as this program's and names the
// library it was made for: its folder, links resolved, and the folder's
// device and inode, so that a run reaching the same folder by another path
// takes it (one kept before the latter was written: by the path). It holds what
// the merge needs to make the changes later (LVLibraryFileSync): the run's
// own entries and what it knew of the file (with the marks of the files of
// the entries it changed, as it saw them), and the files of photos removed
// whose write was not made (by their entry's id and their path in the
// folder: only a file inside it is kept, LVLibraryFolder.h). The next write of any run,
// under the lock, makes them, deletes those files unless the library written
// holds their entries, and then removes the file. Only a file with the mark
// is taken or removed; one of the name that cannot be read is moved aside
// (".lvResourceConfig.unread-<random>.xml") and logged, and so is one made
// for another library or naming none (".lvResourceConfig.other-<random>.xml"):
// its photos are that library's, and merged here they would show twice.
#include "LVLibraryFileSync.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

// A removed photo's file, deleted once its entry is out of the library.
struct LVPendingRemoval {
    std::string id;   // its entry's
    std::string file; // its path; read back, always inside the folder
    // The file as the run last saw it (LVFileMark): only that very file is
    // deleted later, not another of its name.
    std::string mark;
};

struct LVPendingWrite {
    std::string path;
    std::shared_ptr<xmlDoc> own; // its root holds the run's entries
    LVLibraryFileSync::Unwritten unwritten;
    std::vector<LVPendingRemoval> removals;
    unsigned long long device = 0, inode = 0; // the file read
};

using LVOwnedXmlDoc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// Saves own and unwritten into a new pending file of folder, in two steps,
// the first on any thread (at the end it is made while the write still
// waits for the lock): the file's bytes, false with *reason set when they
// cannot be made; then their atomic write, giving the file's path, or empty
// with *reason set. own is taken: its entries move into the file's
// document rather than being copied. A removal whose file is not inside
// folder is left out, with a log line, and so is one without a mark or
// whose file is gone.
bool LVPendingWriteBytes(const std::string& folder, LVOwnedXmlDoc own, const LVLibraryFileSync::Unwritten& unwritten,
                         const std::vector<LVPendingRemoval>& removals, std::string* bytes, std::string* reason);
std::string LVWritePendingWrite(const std::string& folder, const std::string& bytes, std::string* reason);
// Whether folder holds a file of the pending name.
bool LVHasPendingWrites(const std::string& folder);
// The pending files of folder with the mark, read whole, oldest first; what
// cannot be read is moved aside, what has no mark is left. A removal whose
// path is not a plain one inside the folder, or that carries no file mark,
// is dropped with a log line.
std::vector<LVPendingWrite> LVReadPendingWrites(const std::string& folder);
// Removes the pending file once its changes are in the library, when it is
// still the one read.
bool LVRemovePendingWrite(const LVPendingWrite& pending);
