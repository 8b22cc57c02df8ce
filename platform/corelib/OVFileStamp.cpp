/*
 * Records identity, size and times of a regular file, by path or by open descriptor. Both ways
 * share one conversion, so their stamps can be compared, and a failure leaves a default stamp.
 */
#include "OVCoreLib/OVFileStamp.h"

#include <sys/stat.h>

namespace {

bool fromStat(const struct stat& info, OVFileStamp* out)
{
    if (!S_ISREG(info.st_mode))
        return false;
    out->device = static_cast<uint64_t>(info.st_dev);
    out->inode = static_cast<uint64_t>(info.st_ino);
    out->size = static_cast<int64_t>(info.st_size);
    // Whole nanoseconds: 2 s and 5 ns become 2000000005.
    out->modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    out->changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return true;
}

} // namespace

bool OVFileStampOf(const char* path, OVFileStamp* out)
{
    *out = OVFileStamp{};
    struct stat info;
    // stat follows links, so the stamp is that of the target.
    return path && *path && ::stat(path, &info) == 0 && fromStat(info, out);
}

bool OVFileStampOfOpen(int fd, OVFileStamp* out)
{
    *out = OVFileStamp{};
    struct stat info;
    return fd >= 0 && ::fstat(fd, &info) == 0 && fromStat(info, out);
}
