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
// container's length (see COVDecoder.h). Results are kept by path and the
// file's whole stamp (OVFileStamp.h: device, inode, size, modification and
// change time), so a file is read once however often it is opened and a file
// replaced or rewritten, whatever its times say, is measured again; with a
// store (OVKeepSoundMeasuresIn) they outlive the process, so a start does
// not read the music library again.
//
// Every number read from the file is checked before it is used: a packet
// time or length that overflows, or a sound longer than OV_MAX_STORED_TICKS,
// makes the file unusable (valid false, `why` says so). A read that fails
// before the file's end (its drive unplugged, its share gone) is no measure
// at all, also when it fails while the file is opened (from its first byte,
// in an MP4's index at its end): valid false with readFailed set, nothing
// kept, and the file is measured again at its next use. All calls are
// thread-safe.
#include "OVCodecsExport.h"
#include "OVCoreLib/OVFileStamp.h"

#include <atomic>
#include <map>
#include <string>

struct OVSoundMeasure {
    bool valid = false;
    bool readFailed = false;         // not valid because a read failed, not because of the file's bytes
    std::string why;                 // when not valid
    std::map<int, OVTicks> lengths;  // sound of each audio stream, by file index
};

// Measures now on the calling thread (or answers the kept result); never on
// the main thread. A file that cannot be opened gives valid false.
OVCODECS_EXPORT OVSoundMeasure OVMeasureSound(const char* path);
// The same, given up (valid false, nothing kept) as soon as *stop is set.
OVCODECS_EXPORT OVSoundMeasure OVMeasureSound(const char* path, const std::atomic<bool>* stop);

// The kept result for the file as it is on disk now; false when it has not
// been measured (or changed since). Cheap: one stat, no read.
OVCODECS_EXPORT bool OVKnownSound(const char* path, OVSoundMeasure* out);

// The kept result for the file as it was when opened (its stamp given); no
// system call. For decoders that know it already.
OVCODECS_EXPORT bool OVKnownSound(const char* path, const OVFileStamp& stamp, OVSoundMeasure* out);

// A copy about to be made of `source`: once `copy` is on disk with the
// source's size, it answers the source's kept result instead of being read.
// Nothing when the source is not measured. Cheap: one stat, no read.
OVCODECS_EXPORT void OVSoundMeasureOfCopy(const char* source, const char* copy);

// Queues the file for the measuring thread and returns at once; files
// already measured or queued are not queued again.
OVCODECS_EXPORT void OVMeasureSoundLater(const char* path);

// Keeps the results in `file` across starts: read by the measuring thread
// before it measures anything, only from a regular file (a damaged or
// foreign store, or one kept by another version of the measure, is ignored
// whole), and written whole, atomically, when its queue runs empty. A kept
// result is used only once the file's head agrees with it (no stream it
// lacks, no sound its bytes cannot hold or far off what its container
// says); one that does not is measured again, with a line in the log.
// Results of files not used for long make room past a bound. Call before
// the first music file is opened.
OVCODECS_EXPORT void OVKeepSoundMeasuresIn(const char* file);

// Waits until the measuring thread has nothing left to do, its store read
// and written included (tests, tools).
OVCODECS_EXPORT void OVWaitForSoundMeasures();

// Tests: forgets the results held in memory and reads the store again, as
// a new start would.
OVCODECS_EXPORT void OVForgetSoundMeasures();

// Files read in full to measure them since the process started.
OVCODECS_EXPORT uint64_t OVSoundMeasureReads();

// Tests: while held, the measuring thread takes no new file from its queue.
OVCODECS_EXPORT void OVHoldSoundMeasures(bool hold);

// Grows whenever results may have come: a file measured, the store read.
// Lets a decoder see cheaply whether its answer may have come.
OVCODECS_EXPORT uint64_t OVSoundMeasureGeneration();
