#pragma once
// What the codec library learnt of each music file, kept under the file's
// whole stamp (OVFileStamp.h): its head (streams, index) and the measure of
// its sound. One worker reads heads and measures files, and the measures
// are kept on disk in one store. Internal to the codec library; the public
// calls are in OVMediaHead.h and OVSoundMeasure.h.
#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVSoundMeasure.h"
#include "OVCoreLib/OVFileStamp.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ovmeasure {

// Bumped whenever measure() would answer otherwise for some file: measures
// kept under another version are measured again (4: a read that failed no
// longer ends the sound where it failed).
constexpr int kVersion = 4;

// Reads every packet of the file (OVSoundMeasure.cpp).
OVSoundMeasure measure(const std::string& path, const std::atomic<bool>* stop);

} // namespace ovmeasure

namespace ovcache {

// A head read from the file, or why it could not be read. Kept heads are
// never changed: decoders copy them.
struct Head {
    std::shared_ptr<const COVDecoder::Info> info;
    int error = 0;
    std::string why;
    // What the container says of each audio stream's length (by file
    // index), to hold a stored measure against; guessed when that is an
    // estimate from the bit rate.
    std::map<int, OVTicks> said;
    bool guessed = false;
};

void keepHead(const std::string& path, const OVFileStamp& stamp, Head head);
std::optional<Head> findHead(const std::string& path, const OVFileStamp& stamp);
// Grows whenever a head is kept: lets a decoder see cheaply whether its head may have come.
uint64_t headGeneration();
void readHeadLater(const std::string& path);
void waitForHeads();
void holdHeads(bool hold);

bool knownSound(const std::string& path, const OVFileStamp& stamp, OVSoundMeasure* out);
OVSoundMeasure measureNow(const std::string& path, const std::atomic<bool>* stop);
void measureLater(const std::string& path);
void copying(const std::string& source, const std::string& copy);
void keepMeasuresIn(const std::string& file);
void waitForMeasures();
void forgetMeasures();
uint64_t measureReads();
void holdMeasures(bool hold);
uint64_t measureGeneration();

// Counts a container opened on the calling thread (OVContainerOpenCount).
void noteContainerOpen();

} // namespace ovcache
