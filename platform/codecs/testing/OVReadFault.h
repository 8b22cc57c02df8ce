#pragma once
// For tests: the reads of one file fail from a byte on, as they do when its
// drive is unplugged or its share goes away while a decoder has it open.
// The program itself never sets one.
#include "OVCodecs/OVCodecsExport.h"

#include <cstdint>

// Every decoder's packet reads of path fail with an I/O error once its
// demuxer is at or past offset (bytes), until cleared; a null path clears.
OVCODECS_EXPORT void OVFailReadsFrom(const char* path, int64_t offset);
