#pragma once
// Free helpers of the resource code: edited pictures for a frame, the
// resource folder, context factory, IDs and preference wrappers. The picture
// loader they use is LVPictureLoader.h.
#include "LVPictureLoader.h"
#include "LVResourceTypes.h"
#include "OVCoreLib/OVFileStamp.h"
#include "OVCoreLib/OVPictureLimits.h"

#include <QImage>

class QIODevice;

#include <atomic>
#include <optional>
#include <string>

class CLVRcContext;
class CRetouvoContext;

// The reduction (1, 2, 4 or 8) a picture of fullSize is decoded at for a
// frame: the largest at which the region the edits keep still has at least
// the pixels that region gets in the frame (fitted, aspect kept).
int LVReductionForFrame(QSize fullSize, const CRetouvoContext* edits, QSize frame);
// An edit history as its stored XML ("" for none), and back into an empty
// context (renders on workers get a clone of the orders instead).
std::string LVEditHistoryXml(const CRetouvoContext* edits);
bool LVEditHistoryFromXml(const std::string& xml, CRetouvoContext* edits);
// The edited picture of a file for a frame: decoded at LVReductionForFrame,
// the orders replayed at that scale, then fitted within fitTo (never
// enlarged; an invalid fitTo keeps the edited size). Null, logged, when the
// file cannot be read. Any thread; reads only the file and `edits`.
// pixelAspect: the width of one frame pixel over its height as the frame is
// shown (a DVD's 720 x 576 shown at 16:9: 64/45); the picture then comes in
// the frame's pixels, so it keeps its shape on the screen. stop: as
// LVLoadCGImageReduced's.
QImage LVRenderEditedPicture(const std::string& path, const CRetouvoContext* edits, QSize frame, QSize fitTo,
                             double pixelAspect = 1.0, const std::atomic<bool>* stop = nullptr);
// A picture of square pixels as it is drawn in a frame of that pixel aspect:
// with square pixels made smaller to fit within fitTo when larger, otherwise
// at the size it is drawn at, its shape on the screen kept.
QImage LVFitPictureToFrame(const QImage& picture, QSize fitTo, double pixelAspect);
// The transition catalogue index of a resource ID "1001".."1012", or -1.
int LVTransitionCatalogueIndex(const char* id);
QImage LVLoadCGImageFromMainBundle(const char* name, const char* type);
const char* LVGetResourceDir();
// The full path of a stored resource path. User paths are relative to the
// resource folder and must stay inside it: an absolute path or one with ".."
// gives an empty result. Other states keep the path as stored.
std::string LVResolveResourcePath(const char* storedPath, LVState state);
// How a user resource's file name inside the resource folder is stored so
// that it resolves to that file: as it is, or behind "./" when it would read
// as a home-relative path or a URL ("~x.jpg", "file:x.jpg").
std::string LVStoredResourcePath(const std::string& fileName);
CLVRcContext* LVCreateRcContext(LVResourceType type);
// A new random 18-digit ID, drawn from the system's random source: no two
// runs share one, whatever their clocks say. In a buffer of the calling
// thread, valid until its next call. CLVRcLibrary::createID also checks it
// against the library.
const char* LVCreateID();

// Preferences: domain null means this application's own settings.
std::optional<std::string> LVUserDefaultCopyValue(const char* key, const char* domain);
bool LVUserDefaultSetValue(const char* key, const char* value, const char* domain);
bool LVUserDefaultRemoveValue(const char* key, const char* domain);
bool LVUserDefaultUpdate(const char* domain);
