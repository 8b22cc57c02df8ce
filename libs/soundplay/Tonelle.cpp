/*
 * Carries commands down to the player and the player's requests for sound up to the delegate. The
 * constructor hands over PlayCallback with this as its user pointer, so each pull comes back
 * through playData on the same object.
 */
#include "Tonelle.h"

int PlayCallback(void* buffer, unsigned long size, void* user)
{
    return static_cast<Tonelle*>(user)->playData(buffer, size);
}

Tonelle::Tonelle(OVSoundPlayDelegate* delegate)
    : delegate(delegate)
    , soundPlayImp(nullptr)
    , inputParameters {}
    , outputParameters {}
    , stream(nullptr)
{
    soundPlayImp = new COVSoundPlayImp(PlayCallback, this);
}

Tonelle::~Tonelle()
{
    delete soundPlayImp;
    soundPlayImp = nullptr;
}

bool Tonelle::readyToPlay()
{
    return soundPlayImp->readyToPlay() == 0;
}

bool Tonelle::readyToPlay(int sampleRate, int channels, int sampleFormat)
{
    return soundPlayImp->readyToPlay(sampleRate, channels, static_cast<OVPlaySampleFormat>(sampleFormat)) == 0;
}

bool Tonelle::startPlay()
{
    return soundPlayImp->startPlay() == 0;
}

bool Tonelle::pausePlay()
{
    return soundPlayImp->pausePlay() == 0;
}

bool Tonelle::endPlay()
{
    return soundPlayImp->endPlay() == 0;
}

int Tonelle::playData(void* buffer, uint64_t playSize)
{
    // A null delegate gets the same answer as one returning nullopt: 0, with the buffer untouched.
    if (!delegate)
        return 0;
    return delegate->soundPlay(this, buffer, playSize).value_or(0);
}
