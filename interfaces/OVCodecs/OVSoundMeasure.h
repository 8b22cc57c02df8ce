#pragma once
// The length of a music file's sound, measured from its packets: what the
// container says of a file's length is a guess for VBR MP3 without a header
// or a file cut after its header was written, and never leaves out the
// encoder's delay and padding.
//
// A measure reads every packet of the file, so it runs on workers only: the
// import checks each music file with OVMeasureSound before it takes it, and
// a file opened without a measure (a library read at start, a playlist song)
// is queued for the codec library's own measuring thread with
// OVMeasureSoundLater. Until its measure is known a COVDecoder answers the
// container's length (see COVDecoder.h). Results are kept by path, size and
// change time, so a file is read once however often it is opened.
//
// Every number read from the file is checked before it is used: a packet
// time or length that overflows, or a sound longer than OV_MAX_STORED_TICKS,
// makes the file unusable (valid false, `why` says so). All calls are
// thread-safe.
#include "OVCodecsExport.h"

#include <map>
#include <string>

struct OVSoundMeasure {
    bool valid = false;
    std::string why;                 // when not valid
    std::map<int, OVTicks> lengths;  // sound of each audio stream, by file index
};

// Measures now on the calling thread (or answers the kept result); never on
// the main thread. A file that cannot be opened gives valid false.
OVCODECS_EXPORT OVSoundMeasure OVMeasureSound(const char* path);

// The kept result for the file as it is on disk now; false when it has not
// been measured (or changed since). Cheap: one stat, no read.
OVCODECS_EXPORT bool OVKnownSound(const char* path, OVSoundMeasure* out);

// The kept result for the file as it was when opened (size and change time
// given); no system call. For decoders that already know both.
OVCODECS_EXPORT bool OVKnownSound(const char* path, int64_t size, int64_t changed, OVSoundMeasure* out);

// Queues the file for the measuring thread and returns at once; files
// already measured or queued are not queued again.
OVCODECS_EXPORT void OVMeasureSoundLater(const char* path);

// Waits until the measuring thread has nothing left to do (tests, tools).
OVCODECS_EXPORT void OVWaitForSoundMeasures();

// Tests: while held, the measuring thread takes no new file from its queue.
OVCODECS_EXPORT void OVHoldSoundMeasures(bool hold);

// Measures made since the process started; grows by one for every file
// measured. Lets a decoder see cheaply whether its answer may have come.
OVCODECS_EXPORT uint64_t OVSoundMeasureGeneration();
