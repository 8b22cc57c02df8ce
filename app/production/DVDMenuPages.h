#pragma once
// What the DVD task reads of the menu designer, behind plain ints: the
// designer's and the DVD tools' names of the norm and aspect types differ
// in kind and cannot meet in one source file.
#include "OVCodecs/IOVDecoderInterface.h"
#include "OVCoreLib/OVGeometry.h"

#include <vector>

class COVMenuControl;

namespace dvdmenu {

// One page's buttons as the task needs them.
struct PageButtons {
    int titles = 0;        // title buttons of the page
    bool previous = false; // a previous-page button
    bool next = false;     // a next-page button
    // In subpicture order: play, the titles, previous, next (when present).
    std::vector<COVRect> rects;
};

int pageCount(COVMenuControl* menu);
// The designer's page (not a clone); null out of range.
IOVDecoderInterface* page(COVMenuControl* menu, int i);
// After setting the designer's norm, so the rectangles are in its pixels.
PageButtons buttons(COVMenuControl* menu, int page, int norm);
int aspect(COVMenuControl* menu);
void setAspect(COVMenuControl* menu, int aspect);
void setNorm(COVMenuControl* menu, int norm);

} // namespace dvdmenu
