#pragma once
// Tonelle: plays generated sound through the outside player COVSoundPlayImp,
// handing each of the player's requests for data to its delegate.
// The delegate is not owned and must outlive playback. Every bool answer is
// true exactly when the player's operation returned 0. Operations come from
// one thread at a time; the delegate is called on the player's thread.
#include "OVSoundPlay/COVSoundPlayImp.h"
#include "OVSoundPlayDelegate.h"

#include <portaudio.h>

#include <cstdint>

// The pull procedure given to the player: forwards to playData on the
// Tonelle passed as user.
int PlayCallback(void* buffer, unsigned long size, void* user);

class Tonelle {
public:
    // Creates the player; an exception from its construction passes on.
    explicit Tonelle(OVSoundPlayDelegate* delegate);
    Tonelle(const Tonelle&) = delete;
    Tonelle& operator=(const Tonelle&) = delete;
    // Deletes the player first, which stops its pulls.
    virtual ~Tonelle();

    bool readyToPlay();
    // sampleRate, channel count and an OVPlaySampleFormat, as the player takes them.
    bool readyToPlay(int sampleRate, int channels, int sampleFormat);
    bool startPlay();
    bool pausePlay();
    bool endPlay();

    // The delegate's answer for this buffer, or 0 when it does not respond.
    int playData(void* buffer, uint64_t playSize);

private:
    OVSoundPlayDelegate* delegate;
    COVSoundPlayImp* soundPlayImp;
    // Kept for the player's stream set-up; no operation uses them.
    PaStreamParameters inputParameters;
    PaStreamParameters outputParameters;
    void* stream;
};
