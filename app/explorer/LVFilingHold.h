#pragma once
// The names an import gives its copies while it files them. Before a copy
// takes its final name in the resource folder, the name and the copy's mark
// (device, inode, size and modification time of the file this run wrote)
// are written to a list of this run and synced: a hidden file
// ".zidorazi-filing-<host>-<pid>-XXXXXX" in the folder, locked (flock) while
// the run lives, of a form the leftover sweep leaves alone. The list goes
// once the library file holds the copies' entries or the copies are removed
// again.
//
// A start settles the lists of runs of this machine that are gone (their
// lock can be taken) and were killed while filing: a listed copy that is
// still the very file that run wrote and that no entry of the library file
// names is removed, and so is the list. While the library file cannot be
// read whole nothing is removed and the list stays for a later start.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The file an import wrote, as it knows it.
struct LVCopyMark {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modifiedNs = 0;
    bool operator==(const LVCopyMark&) const = default;
};

// The mark of the regular file at path (not through a link); false when
// there is none.
bool LVMarkOf(const std::string& path, LVCopyMark* mark);

class LVFilingHold {
public:
    // Makes and locks the list in folder; held() false (errno set) when it cannot.
    explicit LVFilingHold(const std::string& folder);
    // The list goes: what it named is filed or removed by then.
    ~LVFilingHold();
    LVFilingHold(const LVFilingHold&) = delete;
    LVFilingHold& operator=(const LVFilingHold&) = delete;

    bool held() const { return m_fd >= 0; }
    // The list's name goes now; the file itself, still open, goes with the
    // hold (whose close may wait for the disk to take its blocks back).
    void removeList();
    // Adds names (within the folder) and their copies' marks, synced before
    // it returns. False (errno set) when they are not all on disk.
    bool list(const std::vector<std::pair<std::string, LVCopyMark>>& names);

    // The start's part; libraryFile is the library file of folder. Returns
    // how many copies went.
    static int settleKilledFilings(const std::string& folder, const std::string& libraryFile);

private:
    int m_fd = -1;
    std::string m_path;
    bool m_removed = false;
};
