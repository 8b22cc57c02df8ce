#pragma once
// The time-axis widget of the timeline editor: a time ruler along the top, one
// picture track and music tracks below it, a clip item per slide and music
// clip, a play head, and a column of track icons at the visible left edge.
// It holds no document: every count, time, title, picture and decision comes
// from its delegate (OVTimeAxisDelegate.h), which it never owns.
//
// Layout is event-driven: refresh() queues one layout pass on the main thread
// (several calls in one turn give one pass) that sizes the ruler and the item
// pools to the delegate's counts, lays out the items, the play head and the
// header column, and repaints. Owners call refresh() whenever something
// changed (every position report of the player, an arrived thumbnail);
// resizing and scrolling run it too. After each step of a gesture the
// delegate accepts, the items and the play head are re-placed at once, so
// the next step is measured from where the item now stands.
//
// Drops are taken only from our own drag data: resource drags of a
// registered type, or the reorder form "DragVideo" whose identity is one of
// this widget's slide items. Main thread only.
#include "OVTimeAxisAudioItemControl.h"
#include "OVTimeAxisDelegate.h"
#include "OVTimeAxisMarkView.h"
#include "OVTimeAxisPlayLineView.h"
#include "OVTimeAxisVideoItemControl.h"
#include "OVTimeAxisView.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class LVScrollView;

class OVTimeAxisControl : public QObject,
                          public OVTimeAxisViewDelegate,
                          public OVTimeAxisMarkViewDelegate,
                          public OVTimeAxisPlayLineView_Delegate,
                          public OVTimeAxisVideoItemDelegate,
                          public OVTimeAxisAudioItemDelegate {
    Q_OBJECT
public:
    OVTimeAxisControl();
    // Deletes the root view unless its new parent already did.
    ~OVTimeAxisControl() override;

    // The root view for the owner to place.
    QWidget* m_viewBack() const { return m_back; }
    void setDelegate(OVTimeAxisDelegate* delegate) { m_delegate = delegate; }

    // Resource drag types (OVDragType*) the ruler takes besides the reorder form.
    void setSupportDragInTypes(const QStringList& types);
    void clearSupportDragInType();
    QStringList supportDragInTypes() const { return m_dragTypes; }

    // No check, no redisplay: the caller refreshes; both stay above 0.
    void setUnitTime(LVTime t);
    LVTime getUnitTime() const;
    void setPixcelTime(LVTime t);
    LVTime getPixelTime() const;

    // Queues one layout pass and repaint; coalesced.
    void refresh();

    // Starts a reorder drag of a slide item; replaceable for tests. The
    // default runs OVBeginReorderDrag with the item controller as identity.
    using ReorderDragStarter = std::function<Qt::DropAction(QWidget* source, const void* identity)>;
    void setReorderDragStarter(ReorderDragStarter starter) { m_dragStarter = std::move(starter); }

    // For tests and the timeline controller.
    OVTimeAxisView* timeAxisView() const { return m_viewTimeAxis; }
    LVScrollView* scrollView() const { return m_scrollView; }
    OVTimeAxisPlayLineView* playLineView() const { return m_playLineView; }
    OVTimeAxisMarkView* markView() const { return m_markView; }
    const std::vector<OVTimeAxisVideoItemControl*>& videoItems() const { return m_videoItems; }
    const std::vector<OVTimeAxisAudioItemControl*>& audioItems() const { return m_audioItems; }
    int64_t videoInsertIndex() const { return m_videoInsertIndex; }
    bool isShowingInsertLine() const { return m_showInsetLine; }
    LVTime insertTime() const { return m_insertTime; }
    int layoutPasses() const { return m_layoutPasses; }
    // Runs a pending layout pass now (also what the queued pass runs).
    void layoutNow();

    // Track and insert index under a point of the ruler (lower-left coordinates).
    int64_t getTrackIndexByPoint(const COVPointEx& p);
    int64_t getPointAtInsertIndex(const COVPointEx& p, int64_t track, int type);
    // A drag update and a drop: the operation (0 none, 1 copy, 2 link) and whether it was taken.
    int dragUpdated(const QMimeData* data, const COVPointEx& p);
    bool dragPerformed(const QMimeData* data, const COVPointEx& p);
    void dragExited();

    // Ruler.
    bool OVTimeAxisViewDelegate_WillSeekTime(LVTime t, OVTimeAxisView*) override;
    int OVTimeAxisViewDelegate_willDragIn(const QMimeData* data, const COVPointEx& p, OVTimeAxisView*) override;
    bool OVTimeAxisViewDelegate_EndDragIn(const QMimeData* data, const COVPointEx& p, OVTimeAxisView*) override;
    void OVTimeAxisViewDelegate_dragExited(OVTimeAxisView*) override;
    void OVTimeAxisViewDelegate_willFlush(OVTimeAxisView*) override;
    LVTime OVTimeAxisViewDelegate_getSoucreKeepTime(OVTimeAxisView*) override;
    int64_t OVTimeAxisViewDelegate_getTrackCount(OVTimeAxisView*) override;
    double OVTimeAxisViewDelegate_getTrackHeight(int64_t track, OVTimeAxisView*) override;
    // The ruler does not ask for these; the header column's own members answer.
    QImage OVTimeAxisViewDelegate_getTrackMarkImage(int64_t track, OVTimeAxisView*);
    QImage OVTimeAxisViewDelegate_getTimeMarkImage(OVTimeAxisView*);

    // Header column.
    COVPointEx OVTimeAxisMarkViewDelegate_getShowPoint(OVTimeAxisMarkView*) override;
    COVSizeEx OVTimeAxisMarkViewDelegate_getShowSize(OVTimeAxisMarkView*) override;
    double OVTimeAxisMarkViewDelegate_getTimeLineHeight(OVTimeAxisMarkView*) override;
    QImage OVTimeAxisMarkViewDelegate_gettimeLineMarkImage(OVTimeAxisMarkView*) override;
    int64_t OVTimeAxisMarkViewDelegate_getTrackCount(OVTimeAxisMarkView*) override;
    double OVTimeAxisMarkViewDelegate_getTrackHeight(int64_t track, OVTimeAxisMarkView*) override;
    QImage OVTimeAxisMarkViewDelegate_getTrackMarkImage(int64_t track, OVTimeAxisMarkView*) override;

    // Play head.
    LVTime OVTimeAxisPlayLineView_getSeekTime(OVTimeAxisPlayLineView*) override;
    LVTime OVTimeAxisPlayLineView_getPixelTime(OVTimeAxisPlayLineView*) override;
    double OVTimeAxisPlayLineView_getStartX(OVTimeAxisPlayLineView*) override;
    double OVTimeAxisPlayLineView_getDrawTimeY(OVTimeAxisPlayLineView*) override;
    void OVTimeAxisPlayLineView_moveSeek(LVTime amount, bool isPlush, OVTimeAxisPlayLineView*) override;

    // Slide items.
    bool OVTimeAxisVideoItemDelegate_NoCut(OVTimeAxisVideoItemControl*) override;
    bool OVTimeAxisVideoItemDelegate_WillCut(OVTimeAxisVideoItemControl*) override;
    double OVTimeAxisVideoItemDelegat_getMaxShowWidth(OVTimeAxisVideoItemControl*) override;
    bool OVTimeAxisVideoItemDelegate_cutEndItem(OVTimeAxisVideoItemControl*) override;
    void OVTimeAxisVideoItemDelegate_VideoAdjust(LVTime amount, bool isPlus, OVTimeAxisVideoItemControl*) override;
    bool OVTimeAxisVideoItemDelegate_removeItem(OVTimeAxisVideoItemControl*) override;
    bool OVTimeAxisVideoItemDelegate_doubleClick(OVTimeAxisVideoItemControl*) override;
    bool OVTimeAxisVideoItemDelegate_click(OVTimeAxisVideoItemControl*) override;
    bool OVTimeAxisVideoItemDelegate_isSelect(OVTimeAxisVideoItemControl*) override;
    void OVTimeAxisVideoItemDelegate_ItemCut(LVTime amount, bool isPlus, int64_t cutType,
                                             OVTimeAxisVideoItemControl*) override;
    QImage OVTimeAxisVideoItemDelegate_getItemTransitionImage(OVTimeAxisVideoItemControl*) override;
    QImage OVTimeAxisVideoItemDelegate_getItemVideoImage(OVTimeAxisVideoItemControl*) override;
    COVPointEx OVTimeAxisVideoItemDelegate_getItemTrackStartPoint(OVTimeAxisVideoItemControl*) override;
    LVTime OVTimeAxisVideoItemDelegate_getItemPixelTime(OVTimeAxisVideoItemControl*) override;
    LVTime OVTimeAxisVideoItemDelegate_getItemStartTime(OVTimeAxisVideoItemControl*) override;
    double OVTimeAxisVideoItemDelegate_getItemHeight(OVTimeAxisVideoItemControl*) override;
    LVTime OVTimeAxisVideoItemDelegate_getItemKeppTime(OVTimeAxisVideoItemControl*) override;
    LVTime OVTimeAxisVideoItemDelegate_getItemVideoTime(OVTimeAxisVideoItemControl*) override;
    void OVTimeAxisVideoItemDelegate_beginReorderDrag(OVTimeAxisVideoItemControl*) override;

    // Music items.
    bool OVTimeAxisAudioItemDelegate_itemNoCut(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_itemWillCut(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_itemMouseUpEnd(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_itemMoveEnd(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_itemCutEnd(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_removeItem(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_Move(LVTime amount, bool isPlus, OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_doubleClick(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_click(OVTimeAxisAudioItemControl*) override;
    bool OVTimeAxisAudioItemDelegate_isSelect(OVTimeAxisAudioItemControl*) override;
    void OVTimeAxisAudioItemDelegate_ItemCut(LVTime amount, bool isPlus, int64_t cutType,
                                             OVTimeAxisAudioItemControl*) override;
    QString OVTimeAxisAudioItemDelegate_getItemAudioTitle(OVTimeAxisAudioItemControl*) override;
    COVPointEx OVTimeAxisAudioItemDelegate_getItemTrackStartPoint(OVTimeAxisAudioItemControl*) override;
    LVTime OVTimeAxisAudioItemDelegate_getItemPixelTime(OVTimeAxisAudioItemControl*) override;
    LVTime OVTimeAxisAudioItemDelegate_getItemStartTime(OVTimeAxisAudioItemControl*) override;
    double OVTimeAxisAudioItemDelegate_getItemHeight(OVTimeAxisAudioItemControl*) override;
    LVTime OVTimeAxisAudioItemDelegate_getItemKeppTime(OVTimeAxisAudioItemControl*) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDefaultData();
    void resetVideoItem(int64_t count);
    void resetAudioItem(int64_t count);
    // Items, play head and header column to the delegate's current values.
    void placeSubViews();
    void resetInset();
    // The pool position of an item, -1 when it is not (or no longer) there.
    int64_t indexOf(const OVTimeAxisVideoItemControl* item) const;
    int64_t indexOf(const OVTimeAxisAudioItemControl* item) const;
    // The slide item a reorder drag carries, or null: only our drag data, only our items.
    OVTimeAxisVideoItemControl* reorderItem(const QMimeData* data) const;
    bool acceptsResourceDrag(const QMimeData* data) const;
    // A removed slide item whose reorder drag still runs waits here.
    void reapRetired();
    int trackType(int64_t track);

    QPointer<QWidget> m_back;
    LVScrollView* m_scrollView = nullptr;
    OVTimeAxisView* m_viewTimeAxis = nullptr;
    OVTimeAxisMarkView* m_markView = nullptr;
    OVTimeAxisPlayLineView* m_playLineView = nullptr;
    QImage m_timeMarkImage, m_videoMarkImage, m_audioMarkImage;
    std::vector<OVTimeAxisVideoItemControl*> m_videoItems;
    std::vector<OVTimeAxisAudioItemControl*> m_audioItems;
    std::vector<QObject*> m_retired;
    const OVTimeAxisVideoItemControl* m_draggingItem = nullptr;
    OVTimeAxisDelegate* m_delegate = nullptr;
    QStringList m_dragTypes;
    ReorderDragStarter m_dragStarter;
    int64_t m_videoInsertIndex = -1;
    bool m_showInsetLine = false;
    LVTime m_insertTime;
    bool m_refreshPending = false;
    int m_layoutPasses = 0;
};
