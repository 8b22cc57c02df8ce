#pragma once
// For tests: the reads of one file fail from a byte on, as they do when its
// drive is unplugged or its share goes away while a decoder has it open.
// The program itself never sets one.
#include "OVCodecs/OVCodecsExport.h"

#include <cstdint>

// Every decoder's packet reads of path fail with an I/O error once its
// demuxer is at or past offset (bytes), until cleared; a null path clears.
OVCODECS_EXPORT void OVFailReadsFrom(const char* path, int64_t offset);

// Lower down, where the file's bytes are read: every read of path from
// offset on fails with an I/O error, those of the open that reads its head
// (an Ogg file's last page, an MP4's index at its end) included, until
// cleared; a null path clears. Only files opened while it is set read
// through it; once cleared, their reads succeed again, as a drive's do when
// it is back.
OVCODECS_EXPORT void OVFailFileReadsFrom(const char* path, int64_t offset);
