/*
 * Passes the questions and reports of one slide's strip on to the time-axis widget, adding this
 * controller as the argument that tells the widget which item is meant. Only the layout, the split
 * line and the two edge drags do any arithmetic, using the pixel time the widget gives at that
 * moment. Only the last laid-out frame is kept here; times, selection and pictures are read anew
 * at each call. Without a delegate, questions answer false, 0 or a null image, and reports are
 * dropped.
 */
#include "OVTimeAxisVideoItemControl.h"

#include "OVTimeAxisLayout.h"

namespace L = OVTimeAxisLayout;

OVTimeAxisVideoItemControl::OVTimeAxisVideoItemControl() : m_view(new OVTimeAxisVideoItemView)
{
    m_view->setDelegate(this);
}

OVTimeAxisVideoItemControl::~OVTimeAxisVideoItemControl()
{
    // The QPointer turns null if a parent widget has already deleted the view, and the delete then
    // does nothing.
    delete m_view.data();
}

// With no delegate or no living view the layout is skipped and m_frame keeps its previous value.
void OVTimeAxisVideoItemControl::setItemFrame()
{
    if (!m_delegate || !m_view)
        return;
    const COVPointEx p = m_delegate->OVTimeAxisVideoItemDelegate_getItemTrackStartPoint(this);
    const double h = m_delegate->OVTimeAxisVideoItemDelegate_getItemHeight(this);
    // Raised to at least 1, so a zero or negative pixel time never reaches the layout.
    const int64_t pt = std::max<int64_t>(1, m_delegate->OVTimeAxisVideoItemDelegate_getItemPixelTime(this).getTime());
    const int64_t keep = m_delegate->OVTimeAxisVideoItemDelegate_getItemKeppTime(this).getTime();
    const int64_t start = m_delegate->OVTimeAxisVideoItemDelegate_getItemStartTime(this).getTime();
    // The unrounded result is stored first, so itemFrame() reports the same rectangle that the
    // view is placed from.
    m_frame = L::itemFrame(p, h, pt, keep, start);
    L::placeItemView(m_view, m_frame);
}

bool OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_NoCut(OVTimeAxisVideoItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisVideoItemDelegate_NoCut(this);
}

bool OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_WillCut(OVTimeAxisVideoItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisVideoItemDelegate_WillCut(this);
}

double OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_getMaxShowWidth(OVTimeAxisVideoItemView*)
{
    return m_delegate ? m_delegate->OVTimeAxisVideoItemDelegat_getMaxShowWidth(this) : 0;
}

bool OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_cutEnd(OVTimeAxisVideoItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisVideoItemDelegate_cutEndItem(this);
}

// The view measures the offset from where the split line stands now, so each call is one step and
// not the total since the press. cutStep splits it into an amount of time and a direction, with
// the item's keep time as its third input.
void OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_VideoAdJust(double offset, OVTimeAxisVideoItemView*)
{
    if (!m_delegate)
        return;
    const int64_t pt = m_delegate->OVTimeAxisVideoItemDelegate_getItemPixelTime(this).getTime();
    const auto [amount, isPlus] = L::cutStep(offset, pt, m_delegate->OVTimeAxisVideoItemDelegate_getItemKeppTime(this).getTime());
    m_delegate->OVTimeAxisVideoItemDelegate_VideoAdjust(LVTime(amount), isPlus, this);
}

double OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_divLineX(OVTimeAxisVideoItemView*)
{
    if (!m_delegate)
        return 0;
    // The minimum of 1 keeps the division below defined. A video time of 500 at a pixel time of 10
    // puts the split line at x = 50.
    const int64_t pt = std::max<int64_t>(1, m_delegate->OVTimeAxisVideoItemDelegate_getItemPixelTime(this).getTime());
    return double(m_delegate->OVTimeAxisVideoItemDelegate_getItemVideoTime(this).getTime()) / double(pt);
}

bool OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_removeItem(OVTimeAxisVideoItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisVideoItemDelegate_removeItem(this);
}

bool OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_doubleClick(OVTimeAxisVideoItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisVideoItemDelegate_doubleClick(this);
}

bool OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_click(OVTimeAxisVideoItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisVideoItemDelegate_click(this);
}

bool OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_isSelect(OVTimeAxisVideoItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisVideoItemDelegate_isSelect(this);
}

// Works like the split-line drag, but the offset is measured from the end edge, and cutType goes
// through untouched.
void OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_Cut(double offset, int64_t cutType,
                                                                     OVTimeAxisVideoItemView*)
{
    if (!m_delegate)
        return;
    const int64_t pt = m_delegate->OVTimeAxisVideoItemDelegate_getItemPixelTime(this).getTime();
    const auto [amount, isPlus] = L::cutStep(offset, pt, m_delegate->OVTimeAxisVideoItemDelegate_getItemKeppTime(this).getTime());
    m_delegate->OVTimeAxisVideoItemDelegate_ItemCut(LVTime(amount), isPlus, cutType, this);
}

QImage OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_getTransitionImage(OVTimeAxisVideoItemView*)
{
    return m_delegate ? m_delegate->OVTimeAxisVideoItemDelegate_getItemTransitionImage(this) : QImage();
}

QImage OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_getVideoImage(OVTimeAxisVideoItemView*)
{
    return m_delegate ? m_delegate->OVTimeAxisVideoItemDelegate_getItemVideoImage(this) : QImage();
}

void OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_WillFlush(OVTimeAxisVideoItemView*)
{
    setItemFrame();
}

// The widget may retire this item during the call, so nothing that uses this object should be
// added after it.
void OVTimeAxisVideoItemControl::OVTimeAxisVideoItemViewDelegate_beginReorderDrag(OVTimeAxisVideoItemView*)
{
    if (m_delegate)
        m_delegate->OVTimeAxisVideoItemDelegate_beginReorderDrag(this);
}
