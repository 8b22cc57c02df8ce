// A program that leaves main while the codec library's worker is busy: it
// reads the first song's head and measure (the worker starts on heads,
// before any measure store is named), queues the heads of the others,
// names the store, and returns at once.
// Its exit must end the worker before anything the worker uses goes.
#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <store> <song>...\n", argv[0]);
        return 2;
    }
    OVReadMediaHeadLater(argv[2]);
    // The first song's head read and its measure kept: what the worker
    // holds is in use.
    while (!OVKnownMediaHead(argv[2]))
        OVWaitForMediaHeads();
    OVWaitForSoundMeasures();
    for (int i = 3; i < argc; ++i)
        OVReadMediaHeadLater(argv[i]);
    OVKeepSoundMeasuresIn(argv[1]);
    for (int i = 2; i < argc; ++i)
        OVMeasureSoundLater(argv[i]);
    return 0;
}
