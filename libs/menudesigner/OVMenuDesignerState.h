#pragma once
// The menu designer's process-wide editing state, shared by the canvas and
// the caption editor. Main thread only.
#include "PallenorExport.h"

// Selection values of the canvas.
enum : int {
    OVMenuSelectNothing = 1000,
    OVMenuSelectPageTitle = -1000,
    OVMenuSelectButton0 = -1001, // previous; -1002 play, -1003 next
};

// The designer's process-wide editing state: one selection for every canvas
// (the designer exists once), the canvas's flags and the caption editor's
// last size. resetForTests puts back the start values.
struct PALLENOR_EXPORT OVMenuDesignerState {
    int selectedIndex = OVMenuSelectNothing;
    int selectedDescribeIndex = OVMenuSelectNothing; // -1000 the page title, else a frame
    bool isFlicker = false;
    bool isBottoming = false;
    int currentSize = 6;  // last size chosen in the caption editor's pop-up
    int currentIndex = 0; // its item index; nothing reads it

    static OVMenuDesignerState& shared();
    static void resetForTests();
};
