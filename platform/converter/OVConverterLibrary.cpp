// Process-wide set-up of the converter library.
#include "OVVideoConverter/OVVideoConverter.h"

#include "OVCodecs/OVCodecTable.h"

#include <malloc.h>
#include <mutex>

namespace {
std::mutex g_lock;
int g_users = 0;
constexpr int kReturnedBlockBytes = 2 << 20; // above standard-definition frames, reused in place
} // namespace

extern "C" bool OVInitializeConverter()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_users++ == 0) {
        // Pictures and frames of several MB come and go on many threads while
        // exporting. glibc would raise its mmap threshold to the largest one
        // freed and serve the rest from per-thread arenas, which keep their
        // pages: tens of MB more at the peak. A fixed threshold returns them
        // (smaller frames stay, since mapping them afresh for every picture
        // costs page faults).
        mallopt(M_MMAP_THRESHOLD, kReturnedBlockBytes);
        // Say once in the log what this FFmpeg can write, for reports of failed exports.
        const int ids[] = {OV_CODEC_ID_MPEG2VIDEO, OV_CODEC_ID_H264, OV_CODEC_ID_AC3, OV_CODEC_ID_AAC};
        for (int id : ids) {
            if (!OVIsCodecSupported(id))
                COVObject::LogMessage(OV_LOG_WARNING, "Converter: encoder %s is not available", OVGetEncoderName(id));
        }
        if (!OVIsMuxerSupported(OV_MUXER_ID_DVD))
            COVObject::LogMessage(OV_LOG_WARNING, "Converter: the DVD container is not available");
    }
    return true;
}

extern "C" void OVDeinitializeConverter()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_users > 0)
        --g_users;
}
