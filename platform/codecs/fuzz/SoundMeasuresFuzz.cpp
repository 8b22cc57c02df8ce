// Fuzz target of the store of music lengths: any bytes as the
// "SoundMeasures" file, read by the measuring thread as at a start (the
// measures in memory forgotten, the store read again), and a measure of one
// of the seeds' songs asked for.
#include "FuzzScratchFolder.h"

#include "OVCodecs/OVSoundMeasure.h"

#include <cstdint>
#include <string>

namespace {

const std::string& storePath()
{
    static const std::string path = fuzzScratchFolder() + "/SoundMeasures";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OVKeepSoundMeasuresIn(storePath().c_str());
    OVWaitForSoundMeasures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(storePath(), data, size))
        return 0;
    OVForgetSoundMeasures();
    OVWaitForSoundMeasures();
    OVSoundMeasure known;
    (void)OVKnownSound("/a/b/c.mp3", &known);
    return 0;
}
