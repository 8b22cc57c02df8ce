#pragma once
// Largest picture file accepted, in pixels (admits 50-megapixel photos). Every
// reader of pictures from outside checks the stored size against it before
// decoding, so a hostile header cannot make it allocate gigabytes.
constexpr long long kOVMaxPicturePixels = 64LL * 1024 * 1024;
