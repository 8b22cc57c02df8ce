#pragma once
// The process-wide catalogue of the twelve slide transitions, in a fixed
// order: a transition resource's ID is "1001" plus its index, so the order is
// part of the stored projects. Names, counts and allocTransition may be called
// from any thread; thumbnails are loaded under a lock and handed out as
// (implicitly shared) image values.
#include "SegueloExport.h"

#include "OVCoreLib/COVObject.h"

#include <QImage>
#include <mutex>

class CSeguelo;
class CSegueloParam;

// Asked for the pixel buffer the demo record's output frame should write into:
// (width, height, where to store the buffer, row stride in bytes, user pointer).
typedef void (*SegueloMallocCallback)(int width, int height, unsigned char** buffer, int stride, void* user);

class SEGUELO_EXPORT CSegueloFactory : public COVObject {
public:
    static constexpr int kCount = 12;

    static CSegueloFactory* GetTransitionFactory();

    int getTransitionCount() const { return kCount; }
    // "None" for an index outside 0 .. 11.
    const char* getTransitionNameByIndex(int index) const;
    // Exact, case-sensitive match; -1 for none (and for null).
    int getTransitionIndexByName(const char* name) const;
    // The thumbnail of that index, the "None" thumbnail outside the catalogue;
    // loads the thumbnails first when needed. Null image when a file is missing.
    QImage getTransitionThumbnailByIndex(int index);
    QImage getTransitionThumbnailByName(const char* name);
    void initTransition();
    void finishTransition();

    // A new transition owned by the caller, or null for a name or index outside
    // the catalogue (and for null).
    CSeguelo* allocTransition(const char* name) const;
    CSeguelo* allocTransition(int index) const;
    void releaseTransition(CSeguelo* transition) const;

    // A new record over the demo pictures "A" and "B" fitted into 720 x 480.
    // The caller owns the record and its three frames. Frames A and B borrow
    // the process-wide demo pixels (read once, never written); the output
    // frame is over the buffer the callback gives (null callback or buffer: a
    // buffer of the output frame's own). Null when the demo pictures cannot
    // be read.
    CSegueloParam* getDemoTransitionParam(SegueloMallocCallback callback, void* user) const;

    // Reads a picture of the library's bundle; null image when it is missing
    // or cannot be decoded.
    static QImage loadImage(const char* name, const char* type);

private:
    CSegueloFactory() = default;

    std::mutex m_lock; // guards the thumbnails
    QImage m_thumbnails[kCount];
    QImage m_none;
    void loadThumbnailsLocked();
};

// Display names in catalogue order.
extern SEGUELO_EXPORT const char* const g_transitionName[CSegueloFactory::kCount];
