#pragma once
// What tells one state of a file from another without reading it: which
// file it is (device and inode), its size, and its modification and change
// times. The change time cannot be set back (touch -r, cp -p, rsync and a
// restore set the modification time only) and a file replaced by a rename
// is another inode, so whatever is kept under a whole stamp never answers
// for other bytes. Every cache of what a file holds keys on this.
#include "OVCoreExport.h"

#include <cstdint>

struct OVFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;     // -1: no stamp
    int64_t modified = 0;  // nanoseconds since the epoch
    int64_t changed = 0;   // status change, nanoseconds since the epoch

    bool known() const { return size >= 0; }
    bool operator==(const OVFileStamp&) const = default;
};

// The stamp of the regular file at path (links followed); false, and the
// stamp left unknown, for a missing file or anything but a regular file.
OVCORE_EXPORT bool OVFileStampOf(const char* path, OVFileStamp* out);
// The same for an open descriptor.
OVCORE_EXPORT bool OVFileStampOfOpen(int fd, OVFileStamp* out);
