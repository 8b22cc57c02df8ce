/*
 * Drives the time-axis widget as the hub between its views and one outside delegate. The views
 * call back into the control to ask for times, sizes, images and selection, and nearly all answers
 * are fetched from the delegate on the spot, so a change shows once something lays out again. Each
 * item controller stands for its position in a pool, which indexOf() turns into the source index
 * sent to the delegate. Gestures go the other way: item to control to delegate and, if accepted,
 * to placeSubViews() or refresh(). Without a delegate, or for an item no longer pooled, callbacks
 * give neutral answers.
 */
#include "OVTimeAxisControl.h"

#include "LVScrollView.h"
#include "OVTimeAxisLayout.h"

#include "LVResourceTypes.h"

#include <LVFocusRing.h>
#include <LVNamedImage.h>
#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace L = OVTimeAxisLayout;

// Builds the widget tree and wires each view to this object. m_delegate is still null here, so a
// view that asks for data during the wiring gets empty answers.
OVTimeAxisControl::OVTimeAxisControl()
{
    // The interface of old, built in code: root, scroll view, ruler.
    m_back = new QWidget;
    auto* layout = new QVBoxLayout(m_back);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new LVScrollView(m_back);
    m_scrollView->setObjectName(QStringLiteral("LVTimeLineScrollArea"));
    // A Tab stop whose arrows scroll the timeline; it draws no focus of its own.
    LVShowFocusRing(m_scrollView);
    layout->addWidget(m_scrollView);
    m_viewTimeAxis = new OVTimeAxisView;
    m_viewTimeAxis->setObjectName(QStringLiteral("LVTimeLineView"));
    m_viewTimeAxis->setAccessibleName(tr("Timeline"));
    m_viewTimeAxis->setDelegate(this);
    m_scrollView->setWidget(m_viewTimeAxis);
    m_viewTimeAxis->setScrollView(m_scrollView);
    m_scrollView->installEventFilter(this); // its size decides the ruler's
    // Play head, header column and item views are all children of the ruler, so they scroll with
    // it and can be stacked against each other.
    m_playLineView = new OVTimeAxisPlayLineView(m_viewTimeAxis);
    m_playLineView->setDelegate(this);
    m_markView = new OVTimeAxisMarkView(m_viewTimeAxis);
    m_markView->setObjectName(QStringLiteral("LVTimeLineRuler"));
    m_markView->setAccessibleName(tr("Time Ruler"));
    m_playLineView->setObjectName(QStringLiteral("LVTimeLinePlayHead"));
    m_playLineView->setAccessibleName(tr("Play Head"));
    m_markView->setDelegate(this);
    // The format named here must be the one dragUpdated(), dragPerformed() and reorderItem() look
    // for, or a slide's own drag would not be recognised on its way back.
    m_dragStarter = [](QWidget* source, const void* identity) {
        return OVBeginReorderDrag(source, QString::fromLatin1(OVDragTypeTimelineVideo), identity,
                                  LVNamedImage(QStringLiteral("pic_transparent")));
    };
    // Comes last because it stacks and colours views that must exist by then.
    setDefaultData();
}

// The item controllers are deleted before the root view. m_back is a QPointer, so it reads null
// once another owner has deleted the widget, and deleting null does nothing.
OVTimeAxisControl::~OVTimeAxisControl()
{
    for (auto* item : m_videoItems)
        delete item;
    for (auto* item : m_audioItems)
        delete item;
    for (QObject* item : m_retired)
        delete item;
    delete m_back.data();
}

void OVTimeAxisControl::setDefaultData()
{
    m_timeMarkImage = LVNamedImage(QStringLiteral("pic_timeLine_mark"));
    m_videoMarkImage = LVNamedImage(QStringLiteral("pic_timeLine_videoTrack"));
    m_audioMarkImage = LVNamedImage(QStringLiteral("pic_timeLine_audioTrack"));
    m_videoInsertIndex = -1;
    // Back to front: the ruler's drawing, the items, the play head, the header column.
    m_playLineView->stackUnder(m_markView);
    const QColor grey(70, 70, 70);
    m_scrollView->setBackColor(grey);
    m_scrollView->setScrollerColor(grey);
}

// Replaces the former list instead of adding to it, and drops repeats: A, B, A is stored as A, B.
void OVTimeAxisControl::setSupportDragInTypes(const QStringList& types)
{
    clearSupportDragInType();
    for (const QString& t : types)
        if (!m_dragTypes.contains(t))
            m_dragTypes << t;
}

void OVTimeAxisControl::clearSupportDragInType()
{
    // The reorder form is always taken; file names are not (the timeline refuses them).
    m_dragTypes.clear();
}

// Both scales live in the ruler; these four members only forward, so there is no second copy to
// keep in step.
void OVTimeAxisControl::setUnitTime(LVTime t) { m_viewTimeAxis->setUnitTime(t); }
LVTime OVTimeAxisControl::getUnitTime() const { return m_viewTimeAxis->getUnitTime(); }
void OVTimeAxisControl::setPixcelTime(LVTime t) { m_viewTimeAxis->setPixcelTime(t); }
LVTime OVTimeAxisControl::getPixelTime() const { return m_viewTimeAxis->getPixelTime(); }

// Only watches: the base class returns false, so the scroll view still handles its own resize.
bool OVTimeAxisControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollView && event->type() == QEvent::Resize)
        refresh();
    return QObject::eventFilter(watched, event);
}

// ---- layout --------------------------------------------------------------------------

void OVTimeAxisControl::refresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    OVPerformOnMainThread(this, [this] {
        // layoutNow() may have been called directly in the meantime. The flag is then down and
        // this queued call has nothing left to do.
        if (m_refreshPending)
            layoutNow();
    });
}

// Works from the outside in: ruler size, pool sizes, names, then positions. The order matters
// because items take their lane points from the ruler, and their index is settled only when the
// pools have the right size.
void OVTimeAxisControl::layoutNow()
{
    m_refreshPending = false;
    ++m_layoutPasses;
    reapRetired();
    // Resizing the ruler asks for a layout; this pass is that layout.
    m_refreshPending = true;
    m_viewTimeAxis->resetFrame();
    // Without a delegate the pools keep their size, and their items are placed from default
    // values.
    if (m_delegate) {
        resetVideoItem(m_delegate->OVTA_Delegate_getSourceCountForType(LV_TRACK_VIDEO, this));
        resetAudioItem(m_delegate->OVTA_Delegate_getSourceCountForType(LV_TRACK_AUDIO, this));
    }
    // Items stand for their index: the names follow it.
    for (size_t i = 0; i < m_videoItems.size(); ++i) {
        // Names are set anew in each pass because removal from the front shifts the indexes. They
        // count from 1, so the item at index 0 is LVTimeLineSlide1.
        m_videoItems[i]->m_videoItemView()->setObjectName(QStringLiteral("LVTimeLineSlide%1").arg(i + 1));
        m_videoItems[i]->m_videoItemView()->setAccessibleName(tr("Slide %1").arg(i + 1));
    }
    for (size_t i = 0; i < m_audioItems.size(); ++i) {
        m_audioItems[i]->m_itemView()->setObjectName(QStringLiteral("LVTimeLineMusic%1").arg(i + 1));
        m_audioItems[i]->m_itemView()->setAccessibleName(tr("Music %1").arg(i + 1));
    }
    placeSubViews();
    // Lowered only after the placing, so a refresh() made by a view or the delegate during the
    // pass queues nothing. What the delegate changes inside these callbacks therefore needs a
    // later refresh() to show.
    m_refreshPending = false;
    m_viewTimeAxis->update();
}

// Each view pulls its current values through the callbacks below. Pool sizes and the ruler's size
// stay as they are, which makes this cheap enough for each step of a gesture but no replacement
// for refresh() when counts or total length change.
void OVTimeAxisControl::placeSubViews()
{
    for (auto* item : m_videoItems)
        item->flush();
    for (auto* item : m_audioItems)
        item->flush();
    m_markView->resetFrame();
    m_markView->update();
    m_playLineView->flush();
}

// Runs at the start of each pass, including passes run by the drag's own event loop. The item
// being dragged is therefore carried over and goes in the first pass after m_draggingItem is
// cleared.
void OVTimeAxisControl::reapRetired()
{
    std::vector<QObject*> busy;
    for (QObject* item : m_retired) {
        if (item == m_draggingItem)
            busy.push_back(item);
        else
            delete item;
    }
    m_retired = std::move(busy);
}

// Grows or shrinks the pool to the delegate's count, a negative count being taken as 0. Items hold
// no lasting tie to a slide: with five items and a count of 3, the first two go and the former
// third answers for slide 0.
void OVTimeAxisControl::resetVideoItem(int64_t count)
{
    count = std::max<int64_t>(0, count);
    while (int64_t(m_videoItems.size()) < count) {
        auto* item = new OVTimeAxisVideoItemControl;
        item->setDelegate(this);
        OVTimeAxisVideoItemView* view = item->m_videoItemView();
        // setParent() hides a widget, so show() has to follow it.
        view->setParent(m_viewTimeAxis);
        view->stackUnder(m_playLineView);
        view->show();
        m_videoItems.push_back(item);
    }
    // Removed from the front: the rest stand for the lower indexes from now on.
    while (int64_t(m_videoItems.size()) > count) {
        OVTimeAxisVideoItemControl* item = m_videoItems.front();
        m_videoItems.erase(m_videoItems.begin());
        item->m_videoItemView()->hide();
        // beginReorderDrag() is still on the stack for this item, so deleting it here would pull
        // the object from under the running drag. Once out of m_videoItems it gets -1 from
        // indexOf(), and its callbacks no longer reach a slide.
        if (item == m_draggingItem)
            m_retired.push_back(item);
        else
            delete item;
    }
}

// The same scheme as for slides, but removed items are left to the event loop instead of being
// deleted here.
void OVTimeAxisControl::resetAudioItem(int64_t count)
{
    count = std::max<int64_t>(0, count);
    while (int64_t(m_audioItems.size()) < count) {
        auto* item = new OVTimeAxisAudioItemControl;
        item->setDelegate(this);
        OVTimeAxisAudioItemView* view = item->m_itemView();
        view->setParent(m_viewTimeAxis);
        view->stackUnder(m_playLineView);
        view->show();
        m_audioItems.push_back(item);
    }
    while (int64_t(m_audioItems.size()) > count) {
        OVTimeAxisAudioItemControl* item = m_audioItems.front();
        m_audioItems.erase(m_audioItems.begin());
        // Its key or mouse handler may be the one running now.
        item->m_itemView()->hide();
        // The item lives on until the event loop deletes it, perhaps longer than this control, so
        // its way back here is cut first.
        item->setDelegate(nullptr);
        item->deleteLater();
    }
}

// A search by address that never looks into the item, so a pointer to an item that has left the
// pool simply gives -1. Callers must test for that before asking the delegate.
int64_t OVTimeAxisControl::indexOf(const OVTimeAxisVideoItemControl* item) const
{
    const auto it = std::find(m_videoItems.begin(), m_videoItems.end(), item);
    return it == m_videoItems.end() ? -1 : int64_t(it - m_videoItems.begin());
}

int64_t OVTimeAxisControl::indexOf(const OVTimeAxisAudioItemControl* item) const
{
    const auto it = std::find(m_audioItems.begin(), m_audioItems.end(), item);
    return it == m_audioItems.end() ? -1 : int64_t(it - m_audioItems.begin());
}

// Answers -1 when there is no delegate to ask.
int OVTimeAxisControl::trackType(int64_t track)
{
    return m_delegate ? m_delegate->OVTA_Delegate_getTimeTrackTypeForIndex(track, this) : -1;
}

// ---- hit tests and drags ---------------------------------------------------------------

int64_t OVTimeAxisControl::getTrackIndexByPoint(const COVPointEx& p)
{
    if (!m_delegate)
        return -1;
    return L::trackIndexAt(p, m_viewTimeAxis->getMarkX(), m_viewTimeAxis->height(), m_viewTimeAxis->trackHeights());
}

// For slides the result is a position in the whole slide list, from the place the items have on
// screen now. For music it is 1 whatever the point, and for other types -1.
int64_t OVTimeAxisControl::getPointAtInsertIndex(const COVPointEx& p, int64_t track, int type)
{
    if (!m_delegate)
        return -1;
    if (type == LV_TRACK_AUDIO)
        return 1;
    if (type != LV_TRACK_VIDEO)
        return -1;
    std::vector<L::SlideSpan> spans;
    for (size_t i = 0; i < m_videoItems.size(); ++i) {
        const COVRectEx f = m_videoItems[i]->itemFrame();
        const int64_t lane = m_delegate->OVTA_Delegate_getTrackIndexForSourceIndex(int64_t(i), LV_TRACK_VIDEO, this);
        // Slides of other lanes are listed too, only flagged as not matching, so that a place in
        // this list stays equal to the source index.
        spans.push_back({f.x, f.w, lane == track});
    }
    return L::insertIndexAt(p.x, spans);
}

// An item that was retired during its own drag is no longer in m_videoItems, so that drag is
// treated like a foreign one and gives null.
OVTimeAxisVideoItemControl* OVTimeAxisControl::reorderItem(const QMimeData* data) const
{
    const OVDragResourceData* reorder =
        OVDragResourceData::reorderFromMimeData(data, QString::fromLatin1(OVDragTypeTimelineVideo));
    if (!reorder)
        return nullptr;
    // Compared with our own items only; never used as a pointer before it is found.
    for (OVTimeAxisVideoItemControl* item : m_videoItems)
        if (static_cast<const void*>(item) == reorder->reorderIdentity())
            return item;
    return nullptr;
}

// Reorder data is turned away here because it has its own branch in dragUpdated() and
// dragPerformed(), where the registered types do not count.
bool OVTimeAxisControl::acceptsResourceDrag(const QMimeData* data) const
{
    const OVDragResourceData* ours = OVDragResourceData::fromMimeData(data);
    return ours && !ours->isReorder() && m_dragTypes.contains(ours->dragType());
}

// Runs for each move of a drag: it picks the operation and sets m_insertTime, and the play head
// then serves as insert line through getSeekTime. An operation of 0 puts the play head back on the
// real seek position.
int OVTimeAxisControl::dragUpdated(const QMimeData* data, const COVPointEx& p)
{
    int op = 0;
    if (data && m_delegate) {
        // The line for insert index k stands where slide k - 1 ends. For k = 2, with slide 1
        // starting at 5000 and lasting 3000, that is 8000; for k = 0 it is the default time.
        const auto endOfSlideBefore = [this](int64_t k) {
            if (k == 0)
                return LVTime();
            return LVTime(m_delegate->OVTA_Delegate_getSourceStartTimeByIndex(k - 1, LV_TRACK_VIDEO, this).getTime() +
                          m_delegate->OVTA_Delegate_getSourceKeepTimeByIndex(k - 1, LV_TRACK_VIDEO, this).getTime());
        };
        if (data->hasFormat(QString::fromLatin1(OVDragTypeTimelineVideo))) {
            if (OVTimeAxisVideoItemControl* item = reorderItem(data)) {
                const int64_t track =
                    m_delegate->OVTA_Delegate_getTrackIndexForSourceIndex(indexOf(item), LV_TRACK_VIDEO, this);
                // Kept in a member because dragPerformed() uses this index instead of working it
                // out from the drop point.
                m_videoInsertIndex = getPointAtInsertIndex(p, track, LV_TRACK_VIDEO);
                // Without an index the line keeps its last time, while the drag itself is still
                // accepted.
                if (m_videoInsertIndex != -1)
                    m_insertTime = endOfSlideBefore(m_videoInsertIndex);
                op = 2;
            }
        } else if (acceptsResourceDrag(data)) {
            const int64_t track = getTrackIndexByPoint(p);
            // Negative times are raised to 0, so a point left of the time origin counts as the
            // very start.
            const LVTime t(std::max<int64_t>(0, L::timeForX(p.x, getPixelTime().getTime())));
            // The delegate has the last word on each move, and it is asked only when the point
            // lies on a track.
            if (track != -1 && m_delegate->OVTA_Delegate_WillDragIn(t, track, data, this)) {
                op = 1;
                // On a track that is not the picture track the clip may start anywhere, so the
                // line follows the pointer. On the picture track it snaps to a slide boundary or,
                // for a transition, to the point computed below.
                if (trackType(track) != LV_TRACK_VIDEO) {
                    m_insertTime = t;
                } else if (m_delegate->OVTA_Delegate_curIsDragTransition(this)) {
                    const int64_t index = m_delegate->OVTA_Delegate_getVideoIndexByTime(t, this);
                    // A transition belongs to the slide under the pointer: the line goes to that
                    // slide's start plus its video keep time, which is a different delegate value
                    // from the source keep time used above.
                    if (index != -1)
                        m_insertTime =
                            LVTime(m_delegate->OVTA_Delegate_getSourceStartTimeByIndex(index, LV_TRACK_VIDEO, this)
                                       .getTime() +
                                   m_delegate->OVTA_Delegate_getVideoKeepTimeByIndex(index, this).getTime());
                } else {
                    const int64_t k = getPointAtInsertIndex(p, track, LV_TRACK_VIDEO);
                    if (k != -1)
                        m_insertTime = endOfSlideBefore(k);
                }
            }
        }
    }
    if (op != 0)
        m_showInsetLine = true;
    else
        resetInset();
    m_playLineView->flush();
    return op;
}

// Resource drops are worked out afresh from the drop point; a reorder uses the index left by the
// last dragUpdated(). Whatever the outcome, the index and the insert line are cleared at the end.
bool OVTimeAxisControl::dragPerformed(const QMimeData* data, const COVPointEx& p)
{
    bool taken = false;
    if (data && m_delegate) {
        if (data->hasFormat(QString::fromLatin1(OVDragTypeTimelineVideo))) {
            const int64_t k = m_videoInsertIndex;
            // Dropping the selection beside itself moves nothing.
            if (reorderItem(data) && k != -1 && !m_delegate->OVTA_Delegate_ItemIsSelect(k, LV_TRACK_VIDEO, this) &&
                !m_delegate->OVTA_Delegate_ItemIsSelect(k - 1, LV_TRACK_VIDEO, this) &&
                m_delegate->OVTA_Delegate_ItemChangeInsert(k, LV_TRACK_VIDEO, this)) {
                taken = true;
                refresh();
            }
        } else if (acceptsResourceDrag(data)) {
            const int64_t track = getTrackIndexByPoint(p);
            const LVTime t(std::max<int64_t>(0, L::timeForX(p.x, getPixelTime().getTime())));
            if (track != -1 && m_delegate->OVTA_Delegate_EndDragIn(t, track, data, this)) {
                refresh();
                taken = true;
            }
        }
    }
    m_videoInsertIndex = -1;
    resetInset();
    m_playLineView->flush();
    return taken;
}

// Forgets the insert index as well, so that a later drop cannot use a position from a drag that
// has left.
void OVTimeAxisControl::dragExited()
{
    m_videoInsertIndex = -1;
    resetInset();
    m_playLineView->flush();
}

// Leaves m_videoInsertIndex alone; callers that end a drag clear it themselves.
void OVTimeAxisControl::resetInset()
{
    m_showInsetLine = false;
    m_insertTime = LVTime();
}

// ---- ruler -------------------------------------------------------------------------------

bool OVTimeAxisControl::OVTimeAxisViewDelegate_WillSeekTime(LVTime t, OVTimeAxisView*)
{
    if (!m_delegate || !m_delegate->OVTA_Delegate_WillSeekTime(t, this))
        return false;
    refresh();
    return true;
}

int OVTimeAxisControl::OVTimeAxisViewDelegate_willDragIn(const QMimeData* data, const COVPointEx& p, OVTimeAxisView*)
{
    return dragUpdated(data, p);
}

bool OVTimeAxisControl::OVTimeAxisViewDelegate_EndDragIn(const QMimeData* data, const COVPointEx& p, OVTimeAxisView*)
{
    return dragPerformed(data, p);
}

void OVTimeAxisControl::OVTimeAxisViewDelegate_dragExited(OVTimeAxisView*) { dragExited(); }

// During a pass, or while one is queued, the coming placement covers the header column too, so
// nothing is done here.
void OVTimeAxisControl::OVTimeAxisViewDelegate_willFlush(OVTimeAxisView*)
{
    if (m_refreshPending)
        return;
    // Scrolled: the header column keeps to the visible left edge at once.
    m_markView->resetFrame();
    refresh();
}

LVTime OVTimeAxisControl::OVTimeAxisViewDelegate_getSoucreKeepTime(OVTimeAxisView*)
{
    return m_delegate ? m_delegate->OVTA_Delegate_getSourceKeepTime(this) : LVTime();
}

int64_t OVTimeAxisControl::OVTimeAxisViewDelegate_getTrackCount(OVTimeAxisView*)
{
    return m_delegate ? m_delegate->OVTA_Delegate_getTimeTrackCount(this) : 0;
}

// The height follows from the track's type alone, and the type is asked of the delegate on each
// call.
double OVTimeAxisControl::OVTimeAxisViewDelegate_getTrackHeight(int64_t track, OVTimeAxisView*)
{
    return m_delegate ? L::trackHeight(trackType(track)) : 0;
}

QImage OVTimeAxisControl::OVTimeAxisViewDelegate_getTrackMarkImage(int64_t track, OVTimeAxisView*)
{
    return OVTimeAxisMarkViewDelegate_getTrackMarkImage(track, m_markView);
}

QImage OVTimeAxisControl::OVTimeAxisViewDelegate_getTimeMarkImage(OVTimeAxisView*) { return m_timeMarkImage; }

// ---- header column -------------------------------------------------------------------------

COVPointEx OVTimeAxisControl::OVTimeAxisMarkViewDelegate_getShowPoint(OVTimeAxisMarkView*)
{
    return COVPointEx(m_viewTimeAxis->getMarkX(), 0);
}

COVSizeEx OVTimeAxisControl::OVTimeAxisMarkViewDelegate_getShowSize(OVTimeAxisMarkView*)
{
    return m_viewTimeAxis->getMarkSize();
}

double OVTimeAxisControl::OVTimeAxisMarkViewDelegate_getTimeLineHeight(OVTimeAxisMarkView*)
{
    return m_viewTimeAxis->getTimeLineHeight();
}

QImage OVTimeAxisControl::OVTimeAxisMarkViewDelegate_gettimeLineMarkImage(OVTimeAxisMarkView*) { return m_timeMarkImage; }

// Answered by the ruler's own member, as is the track height below, so that the icons cannot drift
// from the lanes they mark.
int64_t OVTimeAxisControl::OVTimeAxisMarkViewDelegate_getTrackCount(OVTimeAxisMarkView*)
{
    return OVTimeAxisViewDelegate_getTrackCount(m_viewTimeAxis);
}

double OVTimeAxisControl::OVTimeAxisMarkViewDelegate_getTrackHeight(int64_t track, OVTimeAxisMarkView*)
{
    return OVTimeAxisViewDelegate_getTrackHeight(track, m_viewTimeAxis);
}

// A track of neither type gets a null image.
QImage OVTimeAxisControl::OVTimeAxisMarkViewDelegate_getTrackMarkImage(int64_t track, OVTimeAxisMarkView*)
{
    const int type = trackType(track);
    return type == LV_TRACK_VIDEO ? m_videoMarkImage : type == LV_TRACK_AUDIO ? m_audioMarkImage : QImage();
}

// ---- play head ----------------------------------------------------------------------------

LVTime OVTimeAxisControl::OVTimeAxisPlayLineView_getSeekTime(OVTimeAxisPlayLineView*)
{
    if (m_showInsetLine)
        return m_insertTime;
    return m_delegate ? m_delegate->OVTA_Delegate_GetSeekTime(this) : LVTime();
}

LVTime OVTimeAxisControl::OVTimeAxisPlayLineView_getPixelTime(OVTimeAxisPlayLineView*) { return getPixelTime(); }
double OVTimeAxisControl::OVTimeAxisPlayLineView_getStartX(OVTimeAxisPlayLineView*) { return L::kMarkWidth; }

double OVTimeAxisControl::OVTimeAxisPlayLineView_getDrawTimeY(OVTimeAxisPlayLineView*)
{
    return m_viewTimeAxis->getDrawPlayViewY();
}

// Moves the seek position by a relative step. At position 300 a step of 500 to the left is
// dropped, not cut down to 300; at position 500 the same step reaches 0.
void OVTimeAxisControl::OVTimeAxisPlayLineView_moveSeek(LVTime amount, bool isPlush, OVTimeAxisPlayLineView*)
{
    if (!m_delegate)
        return;
    const int64_t p = m_delegate->OVTA_Delegate_GetSeekTime(this).getTime();
    if (isPlush)
        m_delegate->OVTA_Delegate_WillSeekTime(LVTime(p + amount.getTime()), this);
    else if (p >= amount.getTime())
        m_delegate->OVTA_Delegate_WillSeekTime(LVTime(p - amount.getTime()), this);
    else
        return; // left past the position: nothing at all
    // The views are placed again whether or not the delegate took the seek, since they read the
    // position from it anyway.
    placeSubViews();
}

// ---- slide items ----------------------------------------------------------------------------

bool OVTimeAxisControl::OVTimeAxisVideoItemDelegate_NoCut(OVTimeAxisVideoItemControl*)
{
    m_playLineView->show();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisVideoItemDelegate_WillCut(OVTimeAxisVideoItemControl*)
{
    m_playLineView->hide();
    return true;
}

// The width of the visible part, not of the whole ruler, so it changes with the window.
double OVTimeAxisControl::OVTimeAxisVideoItemDelegat_getMaxShowWidth(OVTimeAxisVideoItemControl*)
{
    return m_scrollView->viewport()->width();
}

// Answers true even if the item has left the pool or the delegate declines; the delegate's answer
// only decides whether a layout is queued.
bool OVTimeAxisControl::OVTimeAxisVideoItemDelegate_cutEndItem(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    if (m_delegate && i != -1 && m_delegate->OVTA_Delegate_itemCutEnd(i, LV_TRACK_VIDEO, this))
        refresh();
    return true;
}

// An accepted step is shown twice over: items move at once, and the queued pass then fits the
// ruler to the new length.
void OVTimeAxisControl::OVTimeAxisVideoItemDelegate_VideoAdjust(LVTime amount, bool isPlus,
                                                                OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    if (m_delegate && i != -1 && m_delegate->OVTA_Delegate_VideoAdjust(amount, isPlus, i, this)) {
        placeSubViews(); // the next step is measured from the new place
        refresh();
    }
}

// The item only has to be one of ours; what gets removed is the delegate's whole selection, which
// may be more than this slide.
bool OVTimeAxisControl::OVTimeAxisVideoItemDelegate_removeItem(OVTimeAxisVideoItemControl* item)
{
    if (!m_delegate || indexOf(item) == -1)
        return false;
    // Only queues the pass, which then runs with the counts left by the removal below.
    refresh();
    return m_delegate->OVTA_Delegate_RemoveSelectItem(this);
}

// Layout is queued only when the delegate took the double click; the single click below works the
// same way.
bool OVTimeAxisControl::OVTimeAxisVideoItemDelegate_doubleClick(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    if (!m_delegate || i == -1 || !m_delegate->OVTA_Delegate_ItemDoubleClick(i, LV_TRACK_VIDEO, this))
        return false;
    refresh();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisVideoItemDelegate_click(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    if (!m_delegate || i == -1 || !m_delegate->OVTA_Delegate_ItemSingeSelect(i, LV_TRACK_VIDEO, this))
        return false;
    refresh();
    return true;
}

// The selection is kept by the delegate alone, so an item asks here instead of remembering a
// state.
bool OVTimeAxisControl::OVTimeAxisVideoItemDelegate_isSelect(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 && m_delegate->OVTA_Delegate_ItemIsSelect(i, LV_TRACK_VIDEO, this);
}

void OVTimeAxisControl::OVTimeAxisVideoItemDelegate_ItemCut(LVTime amount, bool isPlus, int64_t cutType,
                                                            OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    if (m_delegate && i != -1 &&
        m_delegate->OVTA_Delegate_ItemCutTime(amount, isPlus, int(cutType), i, LV_TRACK_VIDEO, this)) {
        placeSubViews();
        refresh();
    }
}

QImage OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemTransitionImage(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getTransitionImageByIndex(i, this) : QImage();
}

QImage OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemVideoImage(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getSourceImageByIndex(i, LV_TRACK_VIDEO, this) : QImage();
}

// Slides share one lane, so the item is not looked at, unlike for music.
COVPointEx OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemTrackStartPoint(OVTimeAxisVideoItemControl*)
{
    return m_viewTimeAxis->getTrackPoint(L::kPictureLane);
}

LVTime OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemPixelTime(OVTimeAxisVideoItemControl*)
{
    return getPixelTime();
}

LVTime OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemStartTime(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getSourceStartTimeByIndex(i, LV_TRACK_VIDEO, this) : LVTime();
}

double OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemHeight(OVTimeAxisVideoItemControl*)
{
    return L::kVideoTrackHeight;
}

LVTime OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemKeppTime(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getSourceKeepTimeByIndex(i, LV_TRACK_VIDEO, this) : LVTime();
}

// Asks for the slide's video keep time, where getItemKeppTime above asks for its source keep time;
// the two are separate values of the delegate.
LVTime OVTimeAxisControl::OVTimeAxisVideoItemDelegate_getItemVideoTime(OVTimeAxisVideoItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getVideoKeepTimeByIndex(i, this) : LVTime();
}

// Returns only when the drag is over. m_draggingItem is set for just that span, and it is what
// makes resetVideoItem() and reapRetired() spare the item.
void OVTimeAxisControl::OVTimeAxisVideoItemDelegate_beginReorderDrag(OVTimeAxisVideoItemControl* item)
{
    if (indexOf(item) == -1 || !m_dragStarter)
        return;
    // The drag runs an event loop of its own: the pools may change meanwhile,
    // and this item is kept alive until the drag has ended.
    QPointer<OVTimeAxisControl> self(this);
    m_draggingItem = item;
    m_dragStarter(item->m_videoItemView(), item);
    // The control itself may have been destroyed inside the drag's event loop, and then no member
    // may be touched any more.
    if (!self)
        return;
    m_draggingItem = nullptr;
    // Also gives reapRetired() its chance to delete the item if its slide was removed during the
    // drag.
    refresh();
}

// ---- music items ------------------------------------------------------------------------------

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_itemNoCut(OVTimeAxisAudioItemControl*)
{
    m_playLineView->show();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_itemWillCut(OVTimeAxisAudioItemControl*)
{
    m_playLineView->hide();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_itemMouseUpEnd(OVTimeAxisAudioItemControl*) { return true; }

// Reports the end of a move to the delegate; like itemCutEnd below it answers true in any case.
bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_itemMoveEnd(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    if (m_delegate && i != -1 && m_delegate->OVTA_Delegate_itemMoveEnd(i, LV_TRACK_AUDIO, this))
        refresh();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_itemCutEnd(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    if (m_delegate && i != -1 && m_delegate->OVTA_Delegate_itemCutEnd(i, LV_TRACK_AUDIO, this))
        refresh();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_removeItem(OVTimeAxisAudioItemControl* item)
{
    if (!m_delegate || indexOf(item) == -1)
        return false;
    refresh();
    return m_delegate->OVTA_Delegate_RemoveSelectItem(this);
}

// Unlike trimming, this queues a layout even when the delegate refuses the step. The result tells
// the item whether the clip really moved.
bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_Move(LVTime amount, bool isPlus, OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    if (!m_delegate || i == -1)
        return false;
    const bool moved = m_delegate->OVTA_Delegate_AudioItemMove(i, amount, isPlus, this);
    if (moved)
        placeSubViews();
    refresh();
    return moved;
}

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_doubleClick(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    if (!m_delegate || i == -1 || !m_delegate->OVTA_Delegate_ItemDoubleClick(i, LV_TRACK_AUDIO, this))
        return false;
    refresh();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_click(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    if (!m_delegate || i == -1 || !m_delegate->OVTA_Delegate_ItemSingeSelect(i, LV_TRACK_AUDIO, this))
        return false;
    refresh();
    return true;
}

bool OVTimeAxisControl::OVTimeAxisAudioItemDelegate_isSelect(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 && m_delegate->OVTA_Delegate_ItemIsSelect(i, LV_TRACK_AUDIO, this);
}

// As for slides, the items are placed before the queued pass, so the next mouse step is measured
// from the new edge.
void OVTimeAxisControl::OVTimeAxisAudioItemDelegate_ItemCut(LVTime amount, bool isPlus, int64_t cutType,
                                                            OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    if (m_delegate && i != -1 &&
        m_delegate->OVTA_Delegate_ItemCutTime(amount, isPlus, int(cutType), i, LV_TRACK_AUDIO, this)) {
        placeSubViews();
        refresh();
    }
}

QString OVTimeAxisControl::OVTimeAxisAudioItemDelegate_getItemAudioTitle(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getSourceStringByIndex(i, LV_TRACK_AUDIO, this) : QString();
}

// Music clips can lie on several lanes, so the delegate names the lane for each clip. An item that
// cannot be matched falls back to the first music lane.
COVPointEx OVTimeAxisControl::OVTimeAxisAudioItemDelegate_getItemTrackStartPoint(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    if (!m_delegate || i == -1)
        return m_viewTimeAxis->getTrackPoint(L::kFirstMusicLane);
    return m_viewTimeAxis->getTrackPoint(m_delegate->OVTA_Delegate_getTrackIndexForSourceIndex(i, LV_TRACK_AUDIO, this));
}

LVTime OVTimeAxisControl::OVTimeAxisAudioItemDelegate_getItemPixelTime(OVTimeAxisAudioItemControl*)
{
    return getPixelTime();
}

LVTime OVTimeAxisControl::OVTimeAxisAudioItemDelegate_getItemStartTime(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getSourceStartTimeByIndex(i, LV_TRACK_AUDIO, this) : LVTime();
}

double OVTimeAxisControl::OVTimeAxisAudioItemDelegate_getItemHeight(OVTimeAxisAudioItemControl*)
{
    return L::kAudioTrackHeight;
}

LVTime OVTimeAxisControl::OVTimeAxisAudioItemDelegate_getItemKeppTime(OVTimeAxisAudioItemControl* item)
{
    const int64_t i = indexOf(item);
    return m_delegate && i != -1 ? m_delegate->OVTA_Delegate_getSourceKeepTimeByIndex(i, LV_TRACK_AUDIO, this) : LVTime();
}
