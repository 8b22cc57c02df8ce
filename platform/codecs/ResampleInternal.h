#pragma once
// Shared between the audio frame and the resampler; not installed.
#include "OVCodecs/OVResample.h"

#include <vector>

bool ovResampleMatches(const OVResampleContext* context, int rate, int format, int channels);
// Converts `bytes` bytes of interleaved input; the output format comes back.
bool ovResampleConvert(OVResampleContext* context, const unsigned char* input, int bytes,
                       std::vector<unsigned char>& output, int* rate, int* format, int* channels);
