/*
 * Declares the two sides of a music item's controller: the delegate interface through which it
 * asks for position, scale and times and reports gestures, and the controller class, which itself
 * implements the view's delegate interface. Each delegate call carries the controller, so one
 * delegate can serve many items. The delegate has to be set before flush(), which otherwise
 * changes nothing.
 */
#pragma once
// The controller of one music item: owns its view, turns the view's points
// into times and forwards every report to the time-axis widget, which finds
// the item by its place in its pool. Main thread only.
#include "OVTimeAxisAudioItemView.h"

#include <LVTime.h>
#include <OVCoreLib/OVGeometry.h>

#include <QObject>
#include <QPointer>

class OVTimeAxisAudioItemControl;

// What a music item asks of the widget and reports to it.
class OVTimeAxisAudioItemDelegate {
public:
    virtual ~OVTimeAxisAudioItemDelegate() = default;
    // Sent when the pointer hovers off the edges, when it leaves the view and after each left
    // release, so it can arrive without an itemWillCut before it.
    virtual bool OVTimeAxisAudioItemDelegate_itemNoCut(OVTimeAxisAudioItemControl*) = 0;
    // Repeated for each hover move over an edge, so an implementation must bear being called many
    // times in a row.
    virtual bool OVTimeAxisAudioItemDelegate_itemWillCut(OVTimeAxisAudioItemControl*) = 0;
    // Follows itemMoveEnd or itemCutEnd within the same release.
    virtual bool OVTimeAxisAudioItemDelegate_itemMouseUpEnd(OVTimeAxisAudioItemControl*) = 0;
    virtual bool OVTimeAxisAudioItemDelegate_itemMoveEnd(OVTimeAxisAudioItemControl*) = 0;
    // Also sent when an edge was pressed and released without being dragged.
    virtual bool OVTimeAxisAudioItemDelegate_itemCutEnd(OVTimeAxisAudioItemControl*) = 0;
    virtual bool OVTimeAxisAudioItemDelegate_removeItem(OVTimeAxisAudioItemControl*) = 0;
    // Sent for each mouse move of a drag. The amount is a step from where the item is now, not the
    // distance since the press.
    virtual bool OVTimeAxisAudioItemDelegate_Move(LVTime amount, bool isPlus, OVTimeAxisAudioItemControl*) = 0;
    virtual bool OVTimeAxisAudioItemDelegate_doubleClick(OVTimeAxisAudioItemControl*) = 0;
    virtual bool OVTimeAxisAudioItemDelegate_click(OVTimeAxisAudioItemControl*) = 0;
    virtual bool OVTimeAxisAudioItemDelegate_isSelect(OVTimeAxisAudioItemControl*) = 0;
    // cutType is 0 for the start edge and 1 for the end edge.
    virtual void OVTimeAxisAudioItemDelegate_ItemCut(LVTime amount, bool isPlus, int64_t cutType,
                                                     OVTimeAxisAudioItemControl*) = 0;
    virtual QString OVTimeAxisAudioItemDelegate_getItemAudioTitle(OVTimeAxisAudioItemControl*) = 0;
    virtual COVPointEx OVTimeAxisAudioItemDelegate_getItemTrackStartPoint(OVTimeAxisAudioItemControl*) = 0;
    // The scale between points and time. resetItemFrame() raises it to at least 1, but moves and
    // cuts pass it on as answered.
    virtual LVTime OVTimeAxisAudioItemDelegate_getItemPixelTime(OVTimeAxisAudioItemControl*) = 0;
    virtual LVTime OVTimeAxisAudioItemDelegate_getItemStartTime(OVTimeAxisAudioItemControl*) = 0;
    virtual double OVTimeAxisAudioItemDelegate_getItemHeight(OVTimeAxisAudioItemControl*) = 0;
    virtual LVTime OVTimeAxisAudioItemDelegate_getItemKeppTime(OVTimeAxisAudioItemControl*) = 0;
};

// QObject has to stay the first base class, as moc requires with multiple inheritance.
class OVTimeAxisAudioItemControl : public QObject, public OVTimeAxisAudioItemViewDelegate {
    Q_OBJECT
public:
    OVTimeAxisAudioItemControl();
    ~OVTimeAxisAudioItemControl() override;

    // The pointer is not owned: the delegate must outlive the controller or be replaced by null
    // first.
    void setDelegate(OVTimeAxisAudioItemDelegate* delegate) { m_delegate = delegate; }
    // Null once the view has been destroyed, for instance by its parent widget.
    OVTimeAxisAudioItemView* m_itemView() const { return m_view; }
    void flush() { resetItemFrame(); }
    void resetItemFrame();
    // The frame of the last completed resetItemFrame(), not a fresh calculation.
    COVRectEx itemFrame() const { return m_frame; }

    bool OVTimeAxisAudioItemViewDelegate_NoCut(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_WillCut(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_MouseUp(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_moveEnd(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_cutEnd(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_removeItem(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_Move(double offset, OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_doubleClick(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_click(OVTimeAxisAudioItemView*) override;
    bool OVTimeAxisAudioItemViewDelegate_isSelect(OVTimeAxisAudioItemView*) override;
    void OVTimeAxisAudioItemViewDelegate_Cut(double offset, int64_t cutType, OVTimeAxisAudioItemView*) override;
    QString OVTimeAxisAudioItemViewDelegate_getAudioString(OVTimeAxisAudioItemView*) override;
    void OVTimeAxisAudioItemViewDelegate_WillFlush(OVTimeAxisAudioItemView*) override;

private:
    OVTimeAxisAudioItemDelegate* m_delegate = nullptr;
    QPointer<OVTimeAxisAudioItemView> m_view;
    COVRectEx m_frame;
};
