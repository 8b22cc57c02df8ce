/*
 * Forwards media-head requests to ovcache, turning a null path into an empty one or a plain false,
 * and keeps a count of container opens.
 */
#include "OVCodecs/OVMediaHead.h"

#include "MediaFileCache.h"

namespace {
// One count per thread: OVContainerOpenCount reports just the opens noted on the thread that asks.
thread_local uint64_t t_containerOpens = 0;
} // namespace

namespace ovcache {
void noteContainerOpen()
{
    ++t_containerOpens;
}
} // namespace ovcache

void OVReadMediaHeadLater(const char* path)
{
    ovcache::readHeadLater(path ? path : "");
}

bool OVKnownMediaHead(const char* path)
{
    OVFileStamp stamp;
    return path && OVFileStampOf(path, &stamp) && ovcache::findHead(path, stamp).has_value();
}

void OVWaitForMediaHeads()
{
    ovcache::waitForHeads();
}

void OVHoldMediaHeads(bool hold)
{
    ovcache::holdHeads(hold);
}

uint64_t OVContainerOpenCount()
{
    return t_containerOpens;
}
