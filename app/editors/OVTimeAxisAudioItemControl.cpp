/*
 * Stands between the view of a music item, which reports in points, and the time-axis delegate,
 * which works in times. Plain notices are passed on with the controller in place of the view, and
 * are answered false while no delegate is set. Move and cut offsets first become an amount of time
 * and a direction flag. resetItemFrame() runs the other way: it asks the delegate for the item's
 * origin, height, scale and times, and places the view. Only the resulting frame is kept, so a
 * change of time or scale shows after the next reset.
 */
#include "OVTimeAxisAudioItemControl.h"

#include "OVTimeAxisLayout.h"

namespace L = OVTimeAxisLayout;

OVTimeAxisAudioItemControl::OVTimeAxisAudioItemControl() : m_view(new OVTimeAxisAudioItemView)
{
    m_view->setDelegate(this);
}

OVTimeAxisAudioItemControl::~OVTimeAxisAudioItemControl()
{
    // The guarded pointer reads null if a parent widget has already destroyed the view, and
    // deleting null does nothing.
    delete m_view.data();
}

void OVTimeAxisAudioItemControl::resetItemFrame()
{
    // On this early return m_frame keeps its last value.
    if (!m_delegate || !m_view)
        return;
    const COVPointEx p = m_delegate->OVTimeAxisAudioItemDelegate_getItemTrackStartPoint(this);
    const double h = m_delegate->OVTimeAxisAudioItemDelegate_getItemHeight(this);
    // The scale is held at 1 or more, so a zero or negative answer never reaches the frame
    // calculation.
    const int64_t pt = std::max<int64_t>(1, m_delegate->OVTimeAxisAudioItemDelegate_getItemPixelTime(this).getTime());
    const int64_t keep = m_delegate->OVTimeAxisAudioItemDelegate_getItemKeppTime(this).getTime();
    const int64_t start = m_delegate->OVTimeAxisAudioItemDelegate_getItemStartTime(this).getTime();
    m_frame = L::itemFrame(p, h, pt, keep, start);
    L::placeItemView(m_view, m_frame);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_NoCut(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_itemNoCut(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_WillCut(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_itemWillCut(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_MouseUp(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_itemMouseUpEnd(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_moveEnd(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_itemMoveEnd(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_cutEnd(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_itemCutEnd(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_removeItem(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_removeItem(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_Move(double offset, OVTimeAxisAudioItemView*)
{
    if (!m_delegate)
        return false;
    // The step's direction travels in isPlus, beside the amount. The view is not placed again
    // here; that takes a call to resetItemFrame().
    const auto [amount, isPlus] = L::moveStep(offset, m_delegate->OVTimeAxisAudioItemDelegate_getItemPixelTime(this).getTime());
    return m_delegate->OVTimeAxisAudioItemDelegate_Move(LVTime(amount), isPlus, this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_doubleClick(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_doubleClick(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_click(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_click(this);
}

bool OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_isSelect(OVTimeAxisAudioItemView*)
{
    return m_delegate && m_delegate->OVTimeAxisAudioItemDelegate_isSelect(this);
}

void OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_Cut(double offset, int64_t cutType,
                                                                     OVTimeAxisAudioItemView*)
{
    if (!m_delegate)
        return;
    const int64_t pt = m_delegate->OVTimeAxisAudioItemDelegate_getItemPixelTime(this).getTime();
    // A cut is worked out from the item's length as well as the scale, while a move needs the
    // scale alone.
    const auto [amount, isPlus] = L::cutStep(offset, pt, m_delegate->OVTimeAxisAudioItemDelegate_getItemKeppTime(this).getTime());
    m_delegate->OVTimeAxisAudioItemDelegate_ItemCut(LVTime(amount), isPlus, cutType, this);
}

QString OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_getAudioString(OVTimeAxisAudioItemView*)
{
    // The null string tells the view's painting to leave the title out.
    return m_delegate ? m_delegate->OVTimeAxisAudioItemDelegate_getItemAudioTitle(this) : QString();
}

void OVTimeAxisAudioItemControl::OVTimeAxisAudioItemViewDelegate_WillFlush(OVTimeAxisAudioItemView*)
{
    // Lets the view ask for its own placement, by the same path as flush().
    resetItemFrame();
}
