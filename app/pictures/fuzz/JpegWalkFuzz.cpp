// Fuzz target of the JPEG code walk alone: any bytes taken as a JPEG stream
// from its first byte, walked without the structure check before it, so every
// table, frame and scan it parses comes straight from the input.
#include "FuzzInputFile.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    const long long length = static_cast<long long>(size);
    LVPictureReader whole(file.fd, length);
    LVWalkJpegEntropy(whole, 0, length);
    // The stream ended early, as a cut file's is.
    LVPictureReader cut(file.fd, length);
    LVWalkJpegEntropy(cut, 0, length / 2);
    return 0;
}
