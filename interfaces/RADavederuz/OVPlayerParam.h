#pragma once
// Records passed to and from the player. Both keep their old binary layout:
// callers zero-fill the parameter record (OVPlayerParam param{}) and read
// only the code and value of a message.
#include "OVCoreLib/OVGeometry.h"
#include "RADavederuzExport.h"

#include <cstdint>

class QWidget;
struct OVPlayerMessage;

// Called on the player's own thread. It must not call the player back and
// should only hand the values to the main thread.
typedef void (*OVPlayerProgressProc)(OVPlayerMessage* message, void* user);

struct OVPlayerParam {
    // The widget the picture is placed in; null plays without a picture.
    QWidget* window;
    // In the window's coordinates with the origin at the lower left.
    COVRect rect;
    int32_t reserved1;
    int32_t reserved2;
    OVPlayerProgressProc progress;
    void* user;
};
static_assert(sizeof(OVPlayerParam) == 48, "OVPlayerParam keeps its 48-byte layout");

struct OVPlayerMessage {
    int32_t code;
    int32_t reserved1;
    int64_t value;
    int64_t reserved2;
};
static_assert(sizeof(OVPlayerMessage) == 24, "OVPlayerMessage keeps its 24-byte layout");

// Message codes.
constexpr int32_t OV_PLAYER_MSG_END = 10000;      // the source played to its end
constexpr int32_t OV_PLAYER_MSG_POSITION = 10001; // value: position in 100-ns ticks

// GetPlayerState answers.
constexpr int OV_PLAYER_STATE_EMPTY = 0;   // no source
constexpr int OV_PLAYER_STATE_PLAYING = 1;
constexpr int OV_PLAYER_STATE_STOPPED = 2; // loaded, not playing (also after the end)
constexpr int OV_PLAYER_STATE_PAUSED = 3;
