// DVD geometry of the pages (title and button rectangles) and the menus' size on the disc.
#include "PallenorModel.h"
#include "PallenorModelLists.h"

#include <cstdint>

using namespace PallenorModelLists;

namespace {

constexpr int64_t kMenuBytesPerMinute = 42991616;
constexpr int64_t kMusicBytesPerSecond = 716526;

} // namespace

// r must already be in DVD pixels, because the line count comes from the norm. In NTSC a rectangle
// with y 100 and height 50 moves to y 480 - 100 - 50 = 330.
COVRectEx PallenorModel::_flipCoordinateY(COVRectEx r) const
{
    const double lines = getNorm() == OV_NORM_NTSC ? 480.0 : 576.0;
    r.y = lines - r.y - r.h;
    return r;
}

COVRectEx PallenorModel::getTitleRect(int page, int title) const
{
    const int n = titleCount();
    COVMenuTemplate* p = pageAt(page);
    if (n == 0 || !p || title < 0)
        return COVRectEx();
    // The last page holds only what the earlier pages leave. With 14 titles and 6 per page, page 2
    // has 14 - 12 = 2, so only titles 0 and 1 get a rectangle there.
    const int onPage = page < totalPage - 1 ? p->getNuberOfFrame() : n - framesBeforePage(page);
    COVMenuFrame* f = p->frameAt(title);
    if (title >= onPage || !f)
        return COVRectEx();
    const COVSizeEx area = m_aspect == OV_PIX_ASPECT_16X9 ? m_size16x9 : m_size4x3;
    return _flipCoordinateY(scaleRectToVidoDimention(f->getFrameRect(), area.w, area.h, getNorm()));
}

COVRectEx PallenorModel::getPPNRect(int page, OVMenuButtonType type) const
{
    COVRectEx r;
    if (COVMenuTemplate* p = pageAt(page))
        for (int i = 0; i < p->getButton()->GetCount(); ++i)
            if (p->buttonAt(i)->getButtonType() == type) {
                r = p->buttonAt(i)->getButtonRect();
                break;
            }
    const COVSizeEx area = m_aspect == OV_PIX_ASPECT_16X9 ? m_size16x9 : m_size4x3;
    return _flipCoordinateY(scaleRectToVidoDimention(r, area.w, area.h, getNorm()));
}

int64_t PallenorModel::_menuSizeExcept(int page)
{
    int64_t seconds = 0;
    for (int i = 0; i < getMenuCount(); ++i) {
        if (i == page)
            continue;
        COVMenuTemplate* p = pageAt(i);
        // The division drops fractions page by page: a length of 95000000 counts as 9 seconds.
        seconds += p->GetFileLength() / 10000000;
        p->ReleaseAudioStream();
    }
    // Multiplying before dividing keeps part minutes: 30 seconds give 21495808 bytes, where
    // dividing first would give 0.
    return seconds * kMenuBytesPerMinute / 60;
}

int64_t PallenorModel::getMenuSize()
{
    if (titleCount() == 0)
        return 0;
    // No page has index -1, so none is left out of the sum.
    return _menuSizeExcept(-1);
}

int64_t PallenorModel::estimateMenuSize(int page, int64_t seconds)
{
    return _menuSizeExcept(page) + seconds * kMusicBytesPerSecond;
}
