// Fuzz target of the playlist reader of the music library: any bytes as an
// M3U playlist and as an M3U8 one (UTF-8 only) of the Music folder, read as
// the explorer's playlists are.
#include "FuzzScratchFolder.h"

#include "OVITunesReader/COVITunesReader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* name : {"/Mix.m3u", "/Mix.m3u8"}) {
        const std::string path = fuzzScratchFolder() + name;
        if (fuzzWriteFile(path, data, size))
            (void)COVITunesReader::readPlaylist(path);
    }
    return 0;
}
