#pragma once
#define PROFILOR_EXPORT __attribute__((visibility("default")))

// Edition selector of the catalogue queries. The catalogue answers the same
// for every value; OV_SUBPRODUCT_ALL is what the application passes.
typedef unsigned int OVSubProductID;
constexpr OVSubProductID OV_SUBPRODUCT_ALL = 0x80000000u;

// Bounds of the catalogue model. The reader never stores past them: extra
// categories, profiles and formats are dropped with a log line, long texts
// are cut to their field.
constexpr int OV_MAX_CATEGORIES = 64;
constexpr int OV_MAX_PROFILES = 128;
constexpr int OV_MAX_FORMATS = 128;
constexpr int OV_NAME_SIZE = 128; // names and icon ids: at most 127 bytes
constexpr int OV_DESC_SIZE = 256; // descriptions: at most 255 bytes
