/*
 * Maps effect ids, names and list positions to one another and creates effect objects, all from a
 * single constant table. Lookups by id go through rowOf, and creation calls the function pointer
 * stored in the row found. Creation by index first turns the index into an id, so both ways of
 * creating share one path. The table is never written, so lookups need no locking.
 */
#include "OVBmpEffectCatalogue.h"

#include "COV3DGridEffect.h"
#include "COVBrightnessEffect.h"
#include "COVColortoneEffect.h"
#include "COVContrastEffect.h"
#include "COVEmbossEffect.h"
#include "COVFlipHorizontalEffect.h"
#include "COVFlipVerticalEffect.h"
#include "COVGammaEffect.h"
#include "COVGrayEffect.h"
#include "COVHalftonemEffect.h"
#include "COVInvertEffect.h"
#include "COVPosterizeEffect.h"
#include "COVSolarizeEffect.h"
#include "COVThresholdEffect.h"
#include "COVVideoEffect.h"

#include <strings.h>

namespace {

struct EffectRow {
    OVBmpEffectID id;
    const char* name;
    COVBmpEffect* (*create)();
};

// Gives the constructors of the effect classes one common function type, so that a table row can
// store them as a plain pointer.
template <typename Effect>
COVBmpEffect* make()
{
    return new Effect;
}

// Project files store the ids, so rows are never reordered or removed.
const EffectRow g_nEffectID[] = {
    {OVBmpEffectGray, "Gray", make<COVGrayEffect>},
    {OVBmpEffectInvert, "Invert", make<COVInvertEffect>},
    {OVBmpEffectBrightness, "Brightness", make<COVBrightnessEffect>},
    {OVBmpEffectContrast, "Contrast", make<COVContrastEffect>},
    {OVBmpEffectGamma, "Gamma", make<COVGammaEffect>},
    {OVBmpEffectSepia, "Sepia", make<COVColortoneEffect>},
    {OVBmpEffectEmboss, "Emboss", make<COVEmbossEffect>},
    {OVBmpEffectFlipHorizontally, "Flip Horizontally", make<COVFlipHorizontalEffect>},
    {OVBmpEffectFlipVertically, "Flip Vertically", make<COVFlipVerticalEffect>},
    {OVBmpEffect3DGrid, "3DGrid", make<COV3DGridEffect>},
    {OVBmpEffectPosterization, "Posterization", make<COVPosterizeEffect>},
    {OVBmpEffectSolarization, "Solarization", make<COVSolarizeEffect>},
    {OVBmpEffectThreshold, "Threshold", make<COVThresholdEffect>},
    {OVBmpEffectVideo, "Video", make<COVVideoEffect>},
    {OVBmpEffectHalftone, "Halftone", make<COVHalftonemEffect>},
};

constexpr int kRowCount = static_cast<int>(sizeof g_nEffectID / sizeof g_nEffectID[0]);
// Stops the build when an id is added without a row or the reverse. It compares the count alone,
// so the order of the rows and their ids still need care.
static_assert(kRowCount == OVBmpEffectNone, "one row per id below OVBmpEffectNone");

// Searches by the stored id rather than using the id as an index, so a value outside the table
// ends in null instead of a read past its end.
const EffectRow* rowOf(OVBmpEffectID id)
{
    for (const EffectRow& row : g_nEffectID) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

} // namespace

extern "C" {

int OVGetBmpEffectCount()
{
    return kRowCount;
}

OVBmpEffectID OVGetBmpEffectIDByIndex(int index)
{
    // Turns a bad index into the id that has no row, which the functions taking an id answer with
    // null.
    if (index < 0 || index >= kRowCount)
        return OVBmpEffectNone;
    return g_nEffectID[index].id;
}

const char* OVGetBmpEffectName(OVBmpEffectID id)
{
    const EffectRow* row = rowOf(id);
    return row ? row->name : nullptr;
}

OVBmpEffectID OVGetBmpEffectIDByName(const char* name)
{
    if (!name)
        return OVBmpEffectNone;
    for (const EffectRow& row : g_nEffectID) {
        // The whole name has to match: "flip vertically" finds its row, "flip" finds none.
        if (strcasecmp(row.name, name) == 0)
            return row.id;
    }
    return OVBmpEffectNone;
}

COVBmpEffect* OVCreateBmpEffectByID(OVBmpEffectID id)
{
    const EffectRow* row = rowOf(id);
    return row ? row->create() : nullptr;
}

COVBmpEffect* OVCreateBmpEffectByIndex(int index)
{
    // An index of -1 becomes OVBmpEffectNone, for which rowOf finds no row, so the result is null
    // without a check here.
    return OVCreateBmpEffectByID(OVGetBmpEffectIDByIndex(index));
}

void OVReleaseBmpEffect(COVBmpEffect* effect)
{
    // The virtual destructor of COVBmpEffect makes this run the destructor of the actual effect
    // class.
    delete effect;
}

} // extern "C"
