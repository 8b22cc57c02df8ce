#pragma once
// Largest picture file accepted, in pixels (admits 200-megapixel photos).
// Every reader of pictures from outside checks the stored size against it
// and against the decode bound below before decoding, so a hostile header
// cannot make it allocate more than that bound.
constexpr long long kOVMaxPicturePixels = 200LL * 1000 * 1000;
// Largest picture decoded at once, in pixels (four bytes a pixel: 256 MB).
// A larger picture is decoded only by a reader that scales while decoding
// (JPEG's DCT scaling), at a half, a quarter or an eighth of its size.
constexpr long long kOVMaxDecodedPixels = 64LL * 1024 * 1024;

// The largest picture accepted of a type that can (JPEG) or cannot scale
// while decoding.
constexpr long long OVMaxPicturePixelsFor(bool scalesWhileDecoding)
{
    return scalesWhileDecoding ? kOVMaxPicturePixels : kOVMaxDecodedPixels;
}

// The first of reduction, 2 x reduction, ... up to 8 at which a picture of
// this many pixels stays within the decode bound.
constexpr int OVReductionWithinBound(long long pixels, int reduction)
{
    reduction = reduction < 1 ? 1 : reduction;
    while (reduction < 8 && pixels / (static_cast<long long>(reduction) * reduction) > kOVMaxDecodedPixels)
        reduction *= 2;
    return reduction;
}
