#pragma once
// What libjpeg holds to decode a JPEG, read from its header by libjpeg: a
// progressive or multi-scan JPEG keeps every coefficient of the picture
// until its last scan, at any output scale, so its declared size alone can
// ask for gigabytes.
#include <QByteArray>

// Bytes of coefficients held for the JPEG whose first bytes are head (up to
// its first scan); 0 for a single-scan JPEG, which holds a band of rows;
// -1 when head holds no readable header.
long long LVJpegCoefficientBytes(const QByteArray& head);
// The same for the file at path, read only up to its first scan.
long long LVJpegFileCoefficientBytes(const char* path);
