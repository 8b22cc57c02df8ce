#pragma once
// What the designer keeps once per process (one designer exists at a time):
// the list kind and category shown, the last clicked library item, whether
// the menu changed since a caller last cleared the flag, and whether the
// music chooser was opened before. Main thread only; tests reset it.
#include "PallenorExport.h"

struct PALLENOR_EXPORT PallenorState {
    // 0 backgrounds, 1 buttons, 2 frames, 3 templates.
    int currentImageList = 0;
    // 0 all, 1 Classic, 2 Scenery, 3 Abstract, 4 Cartoon, 5 Customs.
    int currentTemplateCategory = 0;
    int currentIndexOfListView = 100;
    bool menuDataIsChanged = false;
    bool firstTime = true;

    static PallenorState& shared();
    static void reset() { shared() = PallenorState(); }
};
