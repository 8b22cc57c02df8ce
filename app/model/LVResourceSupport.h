#pragma once
// Free helpers of the resource code: picture loading, the resource folder,
// context factory, IDs and preference wrappers.
#include "LVResourceTypes.h"

#include <QImage>

#include <optional>
#include <string>

class CLVRcContext;

// Largest picture file accepted, in pixels (admits 50-megapixel photos).
constexpr long long kLVMaxPicturePixels = 64LL * 1024 * 1024;
// Library pictures are decoded at half, a quarter, ... of their size, the
// first that fits this square (JPEG decodes those directly, so a 12 MP photo
// costs a 2000 x 1500 buffer): plenty for 720 x 480 output. Edit orders are
// made on pictures of that size, so the rule is part of the format.
constexpr int kLVLibraryPictureSide = 2048;
// The size a picture of that size is decoded at to fit maxSide x maxSide.
QSize LVFittingSize(QSize size, int maxSide);

// Decodes the first picture of a file (Qt's readers, then FFmpeg's image
// decoders); EXIF orientation applied. A null image, with a log line, when
// the file is missing, unreadable or too large.
QImage LVLoadCGImage(const char* path);
// The same, decoded to fit within maxSide x maxSide.
QImage LVLoadCGImageFitting(const char* path, int maxSide);
QImage LVLoadCGImageFromMainBundle(const char* name, const char* type);
const char* LVGetResourceDir();
// The full path of a stored resource path. User paths are relative to the
// resource folder and must stay inside it: an absolute path or one with ".."
// gives an empty result. Other states keep the path as stored.
std::string LVResolveResourcePath(const char* storedPath, LVState state);
CLVRcContext* LVCreateRcContext(LVResourceType type);
// A new 18-digit ID (date, time, sequence); never one given before in this run.
const char* LVCreateID();

// Preferences: domain null means this application's own settings.
std::optional<std::string> LVUserDefaultCopyValue(const char* key, const char* domain);
bool LVUserDefaultSetValue(const char* key, const char* value, const char* domain);
bool LVUserDefaultRemoveValue(const char* key, const char* domain);
bool LVUserDefaultUpdate(const char* domain);
