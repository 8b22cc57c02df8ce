#pragma once
// The removed photos' files a library write carries, kept on disk from
// before the write until they are settled: a file of the resource folder
// named ".lvResourceConfig.removing-<random>.xml" whose root element,
// <VozudodivRemovedFiles>, marks it as this program's. Each removal is kept
// by its entry's id, its file's path relative to the folder
// (LVLibraryFolder.h) and the file's mark as the run saw it. A run that
// dies between its write and the deletions (a crash, a kill, a power cut)
// leaves the file; the next start, under the library lock, settles it by
// the rule every removal follows (LVSettleRemoval): only the very file,
// and only when no entry of the library names it. One that cannot be read
// settles nothing: it is moved aside (".lvResourceConfig.unread-<random>.xml")
// with a log line; a removal in it that is not a plain path inside the
// folder, or carries no mark, is dropped with a log line.
#include "LVLibraryPending.h"

#include <string>
#include <vector>

struct LVRecordedRemoval {
    std::string id;
    std::string name; // relative to the folder
    std::string mark;
};

// Writes the record atomically; its path, or empty with *reason set.
std::string LVWriteRemovalRecord(const std::string& folder, const std::vector<LVRecordedRemoval>& removals,
                                 std::string* reason);
// Whether folder holds a file of the record's name.
bool LVHasRemovalRecords(const std::string& folder);

struct LVRemovalRecord {
    std::string path;
    std::vector<LVPendingRemoval> removals; // full paths in the folder
};
// The records of folder, read, oldest first.
std::vector<LVRemovalRecord> LVReadRemovalRecords(const std::string& folder);
// Removes a record once its files are settled.
bool LVDropRemovalRecord(const std::string& path);
