#pragma once
// The controller of one slide item: owns its view, turns the view's points
// into times and forwards every report to the time-axis widget. It never
// knows its slide's index: the widget finds it by its place in its pool.
// Main thread only.
#include "OVTimeAxisVideoItemView.h"

#include <LVTime.h>
#include <OVCoreLib/OVGeometry.h>

#include <QImage>
#include <QObject>
#include <QPointer>

class OVTimeAxisVideoItemControl;

// What a slide item asks of the widget and reports to it.
class OVTimeAxisVideoItemDelegate {
public:
    virtual ~OVTimeAxisVideoItemDelegate() = default;
    virtual bool OVTimeAxisVideoItemDelegate_NoCut(OVTimeAxisVideoItemControl*) = 0;
    virtual bool OVTimeAxisVideoItemDelegate_WillCut(OVTimeAxisVideoItemControl*) = 0;
    virtual double OVTimeAxisVideoItemDelegat_getMaxShowWidth(OVTimeAxisVideoItemControl*) = 0;
    virtual bool OVTimeAxisVideoItemDelegate_cutEndItem(OVTimeAxisVideoItemControl*) = 0;
    virtual void OVTimeAxisVideoItemDelegate_VideoAdjust(LVTime amount, bool isPlus, OVTimeAxisVideoItemControl*) = 0;
    virtual bool OVTimeAxisVideoItemDelegate_removeItem(OVTimeAxisVideoItemControl*) = 0;
    virtual bool OVTimeAxisVideoItemDelegate_doubleClick(OVTimeAxisVideoItemControl*) = 0;
    virtual bool OVTimeAxisVideoItemDelegate_click(OVTimeAxisVideoItemControl*) = 0;
    virtual bool OVTimeAxisVideoItemDelegate_isSelect(OVTimeAxisVideoItemControl*) = 0;
    virtual void OVTimeAxisVideoItemDelegate_ItemCut(LVTime amount, bool isPlus, int64_t cutType,
                                                     OVTimeAxisVideoItemControl*) = 0;
    virtual QImage OVTimeAxisVideoItemDelegate_getItemTransitionImage(OVTimeAxisVideoItemControl*) = 0;
    virtual QImage OVTimeAxisVideoItemDelegate_getItemVideoImage(OVTimeAxisVideoItemControl*) = 0;
    virtual COVPointEx OVTimeAxisVideoItemDelegate_getItemTrackStartPoint(OVTimeAxisVideoItemControl*) = 0;
    virtual LVTime OVTimeAxisVideoItemDelegate_getItemPixelTime(OVTimeAxisVideoItemControl*) = 0;
    virtual LVTime OVTimeAxisVideoItemDelegate_getItemStartTime(OVTimeAxisVideoItemControl*) = 0;
    virtual double OVTimeAxisVideoItemDelegate_getItemHeight(OVTimeAxisVideoItemControl*) = 0;
    virtual LVTime OVTimeAxisVideoItemDelegate_getItemKeppTime(OVTimeAxisVideoItemControl*) = 0;
    virtual LVTime OVTimeAxisVideoItemDelegate_getItemVideoTime(OVTimeAxisVideoItemControl*) = 0;
    // Not a member of the item protocol of old: the body drag, handed to the widget.
    virtual void OVTimeAxisVideoItemDelegate_beginReorderDrag(OVTimeAxisVideoItemControl*) = 0;
};

class OVTimeAxisVideoItemControl : public QObject, public OVTimeAxisVideoItemViewDelegate {
    Q_OBJECT
public:
    // The view is made here and belongs to this controller.
    OVTimeAxisVideoItemControl();
    ~OVTimeAxisVideoItemControl() override;

    void setDelegate(OVTimeAxisVideoItemDelegate* delegate) { m_delegate = delegate; }
    OVTimeAxisVideoItemView* m_videoItemView() const { return m_view; }
    // Lays the view out from the widget's current values.
    void flush() { setItemFrame(); }
    void setItemFrame();
    // The frame in the ruler's lower-left coordinates, as last laid out.
    COVRectEx itemFrame() const { return m_frame; }

    // View protocol.
    bool OVTimeAxisVideoItemViewDelegate_NoCut(OVTimeAxisVideoItemView*) override;
    bool OVTimeAxisVideoItemViewDelegate_WillCut(OVTimeAxisVideoItemView*) override;
    double OVTimeAxisVideoItemViewDelegate_getMaxShowWidth(OVTimeAxisVideoItemView*) override;
    bool OVTimeAxisVideoItemViewDelegate_cutEnd(OVTimeAxisVideoItemView*) override;
    void OVTimeAxisVideoItemViewDelegate_VideoAdJust(double offset, OVTimeAxisVideoItemView*) override;
    double OVTimeAxisVideoItemViewDelegate_divLineX(OVTimeAxisVideoItemView*) override;
    bool OVTimeAxisVideoItemViewDelegate_removeItem(OVTimeAxisVideoItemView*) override;
    bool OVTimeAxisVideoItemViewDelegate_doubleClick(OVTimeAxisVideoItemView*) override;
    bool OVTimeAxisVideoItemViewDelegate_click(OVTimeAxisVideoItemView*) override;
    bool OVTimeAxisVideoItemViewDelegate_isSelect(OVTimeAxisVideoItemView*) override;
    void OVTimeAxisVideoItemViewDelegate_Cut(double offset, int64_t cutType, OVTimeAxisVideoItemView*) override;
    QImage OVTimeAxisVideoItemViewDelegate_getTransitionImage(OVTimeAxisVideoItemView*) override;
    QImage OVTimeAxisVideoItemViewDelegate_getVideoImage(OVTimeAxisVideoItemView*) override;
    void OVTimeAxisVideoItemViewDelegate_WillFlush(OVTimeAxisVideoItemView*) override;
    void OVTimeAxisVideoItemViewDelegate_beginReorderDrag(OVTimeAxisVideoItemView*) override;

private:
    OVTimeAxisVideoItemDelegate* m_delegate = nullptr;
    QPointer<OVTimeAxisVideoItemView> m_view;
    COVRectEx m_frame;
};
