/*
 * Answers catalogue questions through plain functions that each fetch the manager singleton and
 * pass the question on. Lookups by position go through two local helpers, which turn a missing
 * manager, profile or format into null, so the public functions have one pointer to test before
 * they answer. Lookups by id go straight to the manager. Returned profiles and formats belong to
 * the catalogue; the muxer context is the exception, a fresh copy for the caller.
 */
#include "OVFormatContext.h"

#include "COVProfileContext.h"
#include "COVProfileMgr.h"
#include "COVSubFactory.h"
#include "CProfilor.h"

#include "OVCodecs/COVMuxerContext.h"

#include <cstdio>
#include <mutex>

namespace {

// The index stays a signed int on purpose of overloading: the manager takes an int as a position
// and an unsigned value as a profile id.
COVProfileContext* profileAt(int i)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetProfileContext(i) : nullptr;
}

CProfilor* formatAt(int i, int j)
{
    COVProfileContext* profile = profileAt(i);
    return profile ? profile->GetFormatContext(j) : nullptr;
}

} // namespace

bool OVInitFormatContext()
{
    return COVProfileMgr::getProfileMgr() != nullptr;
}

void OVDeinitFormatContext()
{
    // The sub-product contexts hand out the catalogue's own profiles and formats, so the factory
    // goes first. Asking for an existing factory avoids making one just to destroy it.
    if (COVSubFactory::existingSubFactory())
        COVSubFactory::destroySubFactory();
    COVProfileMgr::destroyProfileMgr();
}

const char* OVFormat_getBundleID()
{
    // The resources of this library live under resources/Profilor.
    static char bundle[256];
    // Concurrent first callers wait here until the buffer is filled, so none sees a half-written
    // text.
    static std::once_flag once;
    std::call_once(once, [] { std::snprintf(bundle, sizeof bundle, "%s", "com.vozuvad.Profilor"); });
    return bundle;
}

int OVGetCategoryCount(OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetCategoryCount(id) : 0;
}

unsigned OVGetCategoryID(int i, OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetCategoryID(i, id) : 0;
}

const char* OVGetCategoryIconID(int i, OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetCategoryIconID(i, id) : nullptr;
}

const char* OVGetCategoryName(int i, OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetCategoryName(i, id) : nullptr;
}

int OVGetProfileCount(OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetProfileCount(id) : 0;
}

// The edition is unnamed because it is not used: the index counts through the whole catalogue,
// whatever value is passed.
unsigned OVGetProfileCategoryID(int i, OVSubProductID)
{
    COVProfileContext* p = profileAt(i);
    return p ? p->GetCategoryID() : 0;
}

const char* OVGetProfileName(int i, OVSubProductID)
{
    COVProfileContext* p = profileAt(i);
    return p ? p->getProfileName() : nullptr;
}

const char* OVGetProfileIconName(int i, OVSubProductID)
{
    COVProfileContext* p = profileAt(i);
    return p ? p->GetIconID() : nullptr;
}

unsigned OVGetProfileIDByFormatContext(int i, OVSubProductID)
{
    COVProfileContext* p = profileAt(i);
    return p ? p->GetProfileID() : 0;
}

int OVGetProfileFormatCount(int i, OVSubProductID)
{
    COVProfileContext* p = profileAt(i);
    return p ? p->GetFormatCount() : 0;
}

// Zero stands for a missing profile as well as a missing format; the two cases cannot be told
// apart here.
unsigned OVGetProfileFormatID(int i, int j, OVSubProductID)
{
    CProfilor* f = formatAt(i, j);
    return f ? f->GetFormatID() : 0;
}

const char* OVGetProfileFormatIconName(int i, int j, OVSubProductID)
{
    CProfilor* f = formatAt(i, j);
    return f ? f->GetIconID() : nullptr;
}

const char* OVGetProfileFormatName(int i, int j, OVSubProductID)
{
    CProfilor* f = formatAt(i, j);
    return f ? f->getFormatName() : nullptr;
}

const char* OVGetProfileFormatDesci(int i, int j, OVSubProductID)
{
    CProfilor* f = formatAt(i, j);
    return f ? f->getFormatDesci() : nullptr;
}

// Takes ids, not positions. Where a profile holds two formats with the same id, this finds the
// first, while the functions taking i and j can reach both.
CProfilor* OVGetFormatContext(unsigned profileId, unsigned formatId)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetFormatContext(profileId, formatId) : nullptr;
}

const char* OVGetIconID(unsigned profileId, unsigned formatId)
{
    CProfilor* f = OVGetFormatContext(profileId, formatId);
    return f ? f->GetIconID() : nullptr;
}

CProfilor* OVGetDefaultFmtContext(OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetDefaultFmtContext(id) : nullptr;
}

CProfilor* OVGetDefaultAudioFmtContext(OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetDefaultAudioFmtContext(id) : nullptr;
}

CProfilor* OVGetDefaultHDFmtContext(OVSubProductID id)
{
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    return mgr ? mgr->GetDefaultHDFmtContext(id) : nullptr;
}

// Copying lets a caller change codec settings without altering the catalogue's format. A format
// can exist without a muxer context, hence the second test.
COVMuxerContext* OVGetMuxerContext(CProfilor* format)
{
    if (!format || !format->getMuxerContext())
        return nullptr;
    return new COVMuxerContext(*format->getMuxerContext());
}
