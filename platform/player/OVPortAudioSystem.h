#pragma once
// Process-wide state of the sound system: initialised by OVInitializePlayer,
// terminated by OVDeinitializePlayer, but only once no stream is open, since
// terminating closes streams under the feet of their players.
namespace OVPortAudioSystem {
bool Initialize();
void Deinitialize();
// A stream may be opened only between a successful AcquireStream and the
// matching ReleaseStream; false when the system is not initialised.
bool AcquireStream();
void ReleaseStream();
}
