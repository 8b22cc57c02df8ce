#pragma once
// How the burner reaches the drives: libburn in the program, a scripted
// stand-in in tests. Not part of Discora's interface.
#include "CDiscora.h"

#include <cstdint>
#include <string>
#include <memory>
#include <vector>

struct DiscoraDrive {
    std::string address; // libburn address, e.g. "/dev/sr0" or "stdio:/tmp/disc.iso"
    std::string name;    // "vendor product", or "stdio file"
    std::string product;
};

// The drive and its medium as last asked.
struct DiscoraMedium {
    bool present = false;
    bool blank = false, appendable = false, erasable = false, overwritable = false, reserved = false;
    int64_t freeBytes = 0, usedBytes = 0;
    std::string profile; // "DVD-R sequential recording", "stdio file", ...
    int status = 0;      // the backend's own status code (changes are reported)
    std::vector<int> speedsKBs; // write speeds the drive offers for the medium
    int writeSpeedKBs = 0;      // the current write speed
};

enum class DiscoraPhase {
    Idle,       // nothing runs (also: the job has ended)
    Preparing,
    SessionOpen,
    Writing,    // percent valid
    OpeningTrack,
    ClosingTrack,
    ClosingSession,
    Finishing,
    Erasing,    // percent valid
};

struct DiscoraProgress {
    DiscoraPhase phase = DiscoraPhase::Idle;
    int percent = -1; // -1: not known yet
};

// How a scan or a start went. Busy: the library refused it for now, as it
// does while a worker of an earlier job is still ending (it reports the drive
// idle before that worker is gone); the same call may be tried again.
enum class DiscoraStart {
    Started,
    Busy,
    Failed,
};

class DISCORA_EXPORT IDiscoraBackend {
public:
    virtual ~IDiscoraBackend() = default;
    // The drives found; the test hook's pseudo drives also when Busy.
    virtual DiscoraStart scan(std::vector<DiscoraDrive>* drives, std::string* error) = 0;
    // Opens the drive for the program; loadTray closes an open tray (the
    // burner never asks for it).
    virtual bool grab(const std::string& address, bool loadTray) = 0;
    virtual void release() = 0;
    // Asks the grabbed drive again.
    virtual DiscoraMedium medium() = 0;
    virtual bool canWrite(const std::string& profile) = 0;
    // Makes ready a burn of size bytes read from fd as one track in one
    // closed session. The backend owns fd from this call on and closes it
    // once, also when it fails.
    virtual bool prepareBurn(int fd, int64_t size, int speedKBs, std::string* error) = 0;
    // Starts the prepared burn; on Busy it stays prepared, on Failed it is dropped.
    virtual DiscoraStart startBurn(std::string* error) = 0;
    // Drops a prepared burn that did not start.
    virtual void dropBurn() = 0;
    virtual DiscoraStart startErase(std::string* error) = 0;
    virtual DiscoraProgress progress() = 0;
    // After a burn has ended: the drive's own verdict.
    virtual bool wroteWell() = 0;
    virtual void cancel() = 0;
    // Failure text the library queued since the last call ("" when none).
    virtual std::string takeErrors() = 0;
};

DISCORA_EXPORT std::unique_ptr<IDiscoraBackend> OVMakeLibburnBackend();
