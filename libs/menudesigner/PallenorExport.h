#pragma once
// Export macro and the small shared types of the menu designer library.
#define PALLENOR_EXPORT __attribute__((visibility("default")))

// Picture aspect of a menu (0 is 4:3, 1 is 16:9) and television norm (0 is
// NTSC, 1 is PAL): one definition for the designer and the DVD tools.
#include "OVCodecs/OVDVDTypes.h"

// Navigation buttons of a menu page.
typedef int OVMenuButtonType;
enum : int { OV_MENU_BUTTON_NONE = -1, OV_MENU_BUTTON_PREVIOUS = 0, OV_MENU_BUTTON_PLAY = 1, OV_MENU_BUTTON_NEXT = 2 };

// Byte bounds of the designer's text fields (a terminating NUL follows).
constexpr int kMenuIdBytes = 127;
constexpr int kMenuTextBytes = 127;
constexpr int kMenuPathBytes = 1023;
