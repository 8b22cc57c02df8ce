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

class DISCORA_EXPORT IDiscoraBackend {
public:
    virtual ~IDiscoraBackend() = default;
    virtual std::vector<DiscoraDrive> scan() = 0;
    virtual bool grab(const std::string& address) = 0;
    virtual void release() = 0;
    // Asks the grabbed drive again.
    virtual DiscoraMedium medium() = 0;
    virtual bool canWrite(const std::string& profile) = 0;
    // Writes size bytes read from fd as one track in one closed session.
    virtual bool startBurn(int fd, int64_t size, int speedKBs, std::string* error) = 0;
    virtual bool startErase(std::string* error) = 0;
    virtual DiscoraProgress progress() = 0;
    // After a burn has ended: the drive's own verdict.
    virtual bool wroteWell() = 0;
    virtual void cancel() = 0;
    // Failure text the library queued since the last call ("" when none).
    virtual std::string takeErrors() = 0;
};

DISCORA_EXPORT std::unique_ptr<IDiscoraBackend> OVMakeLibburnBackend();
