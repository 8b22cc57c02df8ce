#pragma once
// What the menu designer knows of the disc: its titles, read through
// IOVMenuVideoInfo, and the record the designer is made from.
#include "PallenorExport.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVGeometry.h"

#include <QImage>

// The titles of a disc. Title i is the i-th title the designer shows.
// Called on the main thread, and on the production task's thread while a DVD
// is made (the designer then renders edited pages at full size); an
// implementation only reads its project.
class PALLENOR_EXPORT IOVMenuVideoInfo : public COVObject {
public:
    ~IOVMenuVideoInfo() override = default;

    virtual int GetVideoCount() = 0;
    // Caption of title i (UTF-8, owned by the implementation, valid until the
    // next call), or null.
    virtual const char* GetVideoName(int i) = 0;
    // The caller's own copy of title i's picture for the full-size page
    // rendering; a null image for none. May take its time.
    virtual QImage GetVideoThumbnail(int i) = 0;
    // Title i's picture for the canvas, asked for on every paint: answered at
    // once, never by decoding a file on the calling thread (a placeholder is
    // fine until the real picture is ready). A null image for none.
    virtual QImage CreateVideoThumbnail(int i) = 0;
};

// Construction record of the designer. videoInfo must not be null and must
// outlive the designer; viewSize zero means the default size.
struct OVMenuParam {
    IOVMenuVideoInfo* videoInfo = nullptr;
    bool inOwnWindow = false;
    COVSizeEx viewSize;
};

// Called with the address of the estimated menu size in bytes (uint64_t) and
// the value and user pointer given at registration, after pages, titles or
// music change.
typedef void (*OVMenuSizeProc)(void* size, int nObject, void* pObject);
