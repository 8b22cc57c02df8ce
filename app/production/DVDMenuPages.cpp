/*
 * Answers the DVD task's questions about the menu designer in plain ints and rectangles, passing
 * each call on to the COVMenuControl given. A null designer reads as an empty menu: no pages, no
 * buttons, aspect 0.
 */
#include "DVDMenuPages.h"

#include "COVMenuControl.h"

namespace dvdmenu {

int pageCount(COVMenuControl* menu)
{
    return menu ? menu->getMenuCount() : 0;
}

IOVDecoderInterface* page(COVMenuControl* menu, int i)
{
    return menu ? menu->menuPage(i) : nullptr;
}

PageButtons buttons(COVMenuControl* menu, int page, int norm)
{
    PageButtons result;
    if (!menu)
        return result;
    // Set before the reads below, and still in force on the designer after the return.
    menu->setNorm(norm);
    result.titles = menu->getBtnCount(page, 0);
    result.previous = menu->hasPreviousBtn(page);
    result.next = menu->hasNextBtn(page);
    result.rects.push_back(menu->getMenuButtonRect(page, OV_MENU_BUTTON_PLAY));
    for (int j = 0; j < result.titles; ++j)
        result.rects.push_back(menu->getMenuTitleRect(page, j));
    // With three titles and no previous button, next lands at rects[4].
    if (result.previous)
        result.rects.push_back(menu->getMenuButtonRect(page, OV_MENU_BUTTON_PREVIOUS));
    if (result.next)
        result.rects.push_back(menu->getMenuButtonRect(page, OV_MENU_BUTTON_NEXT));
    return result;
}

int aspect(COVMenuControl* menu)
{
    return menu ? menu->getPixAspect() : 0;
}

void setAspect(COVMenuControl* menu, int aspect)
{
    if (menu)
        menu->setPixAspect(aspect);
}

void setNorm(COVMenuControl* menu, int norm)
{
    if (menu)
        menu->setNorm(norm);
}

} // namespace dvdmenu
