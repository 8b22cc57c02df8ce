#pragma once
// The fixed catalogue of the fifteen bitmap effects. A row's index is its id;
// the photo editor lists the rows in this order. Nothing here is logged.
#include "OVBmpEffectTypes.h"

class COVBmpEffect;

extern "C" {

// 15.
FILTRANO_EXPORT int OVGetBmpEffectCount();
// The id of row index; OVBmpEffectNone for an index outside 0 .. 14.
FILTRANO_EXPORT OVBmpEffectID OVGetBmpEffectIDByIndex(int index);
// The catalogue name ("Gray", "Flip Vertically", ...), static text the caller
// does not free; null for an id outside the catalogue (OVBmpEffectNone too).
FILTRANO_EXPORT const char* OVGetBmpEffectName(OVBmpEffectID id);
// The id of the first row whose name equals name ignoring case;
// OVBmpEffectNone when none does or name is null.
FILTRANO_EXPORT OVBmpEffectID OVGetBmpEffectIDByName(const char* name);
// A new effect of that id with its initial values, owned by the caller
// (release with OVReleaseBmpEffect or delete); null for any other id.
FILTRANO_EXPORT COVBmpEffect* OVCreateBmpEffectByID(OVBmpEffectID id);
// OVCreateBmpEffectByID(OVGetBmpEffectIDByIndex(index)): null outside 0 .. 14.
FILTRANO_EXPORT COVBmpEffect* OVCreateBmpEffectByIndex(int index);
// Destroys an effect; null is ignored.
FILTRANO_EXPORT void OVReleaseBmpEffect(COVBmpEffect* effect);

} // extern "C"
