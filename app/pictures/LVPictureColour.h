#pragma once
// Pictures in the colour space they declare, brought into sRGB, the space
// every frame, thumbnail and export is made in. A picture that declares none
// is taken as sRGB and left as it is, as is one already in sRGB.
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

// What the head of a JPEG file (its first bytes, up to the image data)
// declares: the ICC profile of its APP2 segments when it has one, otherwise
// the EXIF colour space (sRGB; Adobe RGB when marked "uncalibrated" with the
// interoperability index "R03", as cameras set to Adobe RGB write it).
// hasProfile is true when an ICC profile is present, even one that gives no
// usable colour space (not RGB, or not a matrix profile).
struct LVDeclaredColour {
    QColorSpace space;
    bool hasProfile = false;
};
LVDeclaredColour LVJpegDeclaredColour(const QByteArray& head);

// The head of a JPEG file, up to its image data (at most 256 KB); empty for
// other files.
QByteArray LVReadJpegHead(const char* path);

// Converts picture into sRGB from `declared`; nothing for an invalid or an
// sRGB colour space. The result is tagged sRGB.
void LVConvertToSRGB(QImage& picture, const QColorSpace& declared);

// The loader's step for a picture decoded from the file at path: the colour
// space the decoder found, or for a JPEG the one its head declares (Qt drops
// it when it turns a picture by its EXIF orientation). A profile that cannot
// be converted is logged once per file and the pixels are kept.
void LVMakePictureSRGB(QImage& picture, const char* path);
