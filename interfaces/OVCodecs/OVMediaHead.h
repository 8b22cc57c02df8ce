#pragma once
// What opening a media file reads before any sound: its streams, their
// codecs and lengths (for an MP4 or M4A the whole index, which for a long
// song takes a few hundred milliseconds). It is read on workers only, once
// per file: the head of every file a decoder opened is kept by path and the
// file's whole stamp (OVFileStamp.h), beside its measure (OVSoundMeasure.h),
// and files the main thread will want are queued for the codec library's
// worker with OVReadMediaHeadLater (a library read at start, a song just
// imported); that one worker reads heads before it measures. Decoders of a known head read
// nothing of the file until they pull (COVDecoder.h). All calls are
// thread-safe.
#include "OVCodecsExport.h"

#include <cstdint>

// Queues the file for the head reader and returns at once; files whose head
// is known already, or queued, are not queued again.
OVCODECS_EXPORT void OVReadMediaHeadLater(const char* path);

// True when the head of the file as it is on disk now is known. One stat.
OVCODECS_EXPORT bool OVKnownMediaHead(const char* path);

// Waits until the head reader has nothing left to do (tests, tools).
OVCODECS_EXPORT void OVWaitForMediaHeads();

// Holds the head reader before its next file (tests: a song dropped
// before its head came); release it before waiting for the heads.
OVCODECS_EXPORT void OVHoldMediaHeads(bool hold);

// Containers opened (a file's head read) on the calling thread since it
// started: lets a test or a benchmark see that the main thread read nothing.
OVCODECS_EXPORT uint64_t OVContainerOpenCount();
