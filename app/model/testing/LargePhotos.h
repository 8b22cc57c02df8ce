#pragma once
// Photos of today's cameras (100 to 200 megapixels) made cheaply for tests,
// and a fresh start of the peak memory printed beside them.
#include <string>

namespace modeltest {

// A width x height baseline JPEG (4:2:0) of plain colour bands, written a
// row at a time: making it holds one row, and plain areas keep the file
// small. False when it cannot be written.
bool writeLargeJpeg(const std::string& path, int width, int height);

// Starts the peak resident size (peakMegabytes) afresh from the current
// one; false where the system cannot.
bool resetPeakMemory();

} // namespace modeltest
