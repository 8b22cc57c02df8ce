#pragma once
// The catalogue's library entry points and its flat function interface.
// Every function fetches the catalogue singleton (reading the file on first
// use). Indices are 0-based; outside their range a function answers 0 or
// null. Texts stay valid until OVDeinitFormatContext.
#include "ProfilorExport.h"

class CProfilor;
class COVMuxerContext;

extern "C" {
// Reads the catalogue (once); true when it exists afterwards, even if empty.
PROFILOR_EXPORT bool OVInitFormatContext();
// Destroys the sub-product factory (when one was made), then the catalogue.
// No other thread may still use catalogue objects.
PROFILOR_EXPORT void OVDeinitFormatContext();
// Identifier of the bundle whose resources hold the catalogue files.
PROFILOR_EXPORT const char* OVFormat_getBundleID();
}

PROFILOR_EXPORT int OVGetCategoryCount(OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT unsigned OVGetCategoryID(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT const char* OVGetCategoryIconID(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT const char* OVGetCategoryName(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT int OVGetProfileCount(OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT unsigned OVGetProfileCategoryID(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT const char* OVGetProfileName(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT const char* OVGetProfileIconName(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
// The id of profile i (takes a profile index, not a format).
PROFILOR_EXPORT unsigned OVGetProfileIDByFormatContext(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT int OVGetProfileFormatCount(int i, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT unsigned OVGetProfileFormatID(int i, int j, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT const char* OVGetProfileFormatIconName(int i, int j, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT const char* OVGetProfileFormatName(int i, int j, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT const char* OVGetProfileFormatDesci(int i, int j, OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT CProfilor* OVGetFormatContext(unsigned profileId, unsigned formatId);
PROFILOR_EXPORT const char* OVGetIconID(unsigned profileId, unsigned formatId);
PROFILOR_EXPORT CProfilor* OVGetDefaultFmtContext(OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT CProfilor* OVGetDefaultAudioFmtContext(OVSubProductID id = OV_SUBPRODUCT_ALL);
PROFILOR_EXPORT CProfilor* OVGetDefaultHDFmtContext(OVSubProductID id = OV_SUBPRODUCT_ALL);
// A new copy of the format's muxer context, owned by the caller; null for a
// null format or one without a muxer context.
PROFILOR_EXPORT COVMuxerContext* OVGetMuxerContext(CProfilor* format);
