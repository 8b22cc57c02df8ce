#pragma once
// DVD television standard and picture aspect, shared by the DVD wizard, the
// DVD task, the DVD author and the menu designer (which takes them from
// here). The values are those of COVDVDMuxerContext's kNorm* and kAspect*.
typedef int OVNorm;
enum : int {
    OV_NORM_NTSC = 0, // 720 x 480, 29.97 frames/s
    OV_NORM_PAL = 1,  // 720 x 576, 25 frames/s
};

typedef int OVPixAspect;
enum : int {
    OV_PIX_ASPECT_4X3 = 0,
    OV_PIX_ASPECT_16X9 = 1,
};
