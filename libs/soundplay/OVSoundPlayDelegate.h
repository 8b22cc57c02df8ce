#pragma once
// Supplier of the sound a Tonelle plays.
#include <cstdint>
#include <optional>

class Tonelle;

class OVSoundPlayDelegate {
public:
    virtual ~OVSoundPlayDelegate() = default;

    // Writes up to playDataSize bytes of sound into playData for the player;
    // the answer goes back to the player unchanged (with COVSoundPlayImp:
    // negative marks the last buffer). Runs on the player's thread, not the
    // main thread. Optional: the default does not respond, and the pull is
    // then answered 0 with the buffer left as it is.
    virtual std::optional<int> soundPlay(Tonelle* sender, void* playData, uint64_t playDataSize)
    {
        (void)sender;
        (void)playData;
        (void)playDataSize;
        return std::nullopt;
    }
};
