#pragma once
// What the time-axis widget asks its owner (the timeline editor) and tells it.
// Every count, time, title, picture and decision comes from here; the widget
// holds no document. Times are milliseconds; tracktype 0 picture, 1 music;
// indexes are source indexes of that type unless a track index is named.
// Answers that the widget asks for while laying out and painting (pictures,
// times, counts) must be cheap: no file is decoded for them.
// Main thread only.
#include <LVTime.h>

#include <QImage>
#include <QString>

#include <cstdint>

class OVTimeAxisControl;
class QMimeData;

class OVTimeAxisDelegate {
public:
    virtual ~OVTimeAxisDelegate() = default;

    // The slide a transition dropped at t belongs to, -1 for none.
    virtual int64_t OVTA_Delegate_getVideoIndexByTime(LVTime t, OVTimeAxisControl*) = 0;
    // The drag in progress carries a transition.
    virtual bool OVTA_Delegate_curIsDragTransition(OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_itemMoveEnd(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_itemCutEnd(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    // The split between picture and transition moves later (isPlus) or earlier by amount.
    virtual bool OVTA_Delegate_VideoAdjust(LVTime amount, bool isPlus, int64_t index, OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_WillSeekTime(LVTime t, OVTimeAxisControl*) = 0;
    virtual LVTime OVTA_Delegate_GetSeekTime(OVTimeAxisControl*) = 0;
    // A drop or drag update of our resource drag data over a track. data is
    // the drag's own in-process object, valid only during the call.
    virtual bool OVTA_Delegate_EndDragIn(LVTime t, int64_t trackIndex, const QMimeData* data, OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_WillDragIn(LVTime t, int64_t trackIndex, const QMimeData* data,
                                          OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_RemoveSelectItem(OVTimeAxisControl*) = 0;
    // Never sent by the widget.
    virtual bool OVTA_Delegate_RemoveItem(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_AudioItemMove(int64_t index, LVTime amount, bool isPlus, OVTimeAxisControl*) = 0;
    // The selected slides go to insertIndex.
    virtual bool OVTA_Delegate_ItemChangeInsert(int64_t insertIndex, int tracktype, OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_ItemDoubleClick(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_ItemSingeSelect(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual bool OVTA_Delegate_ItemIsSelect(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    // cutType 0 start edge, 1 end edge; isPlus: the clip gets longer.
    virtual bool OVTA_Delegate_ItemCutTime(LVTime amount, bool isPlus, int cutType, int64_t index, int tracktype,
                                           OVTimeAxisControl*) = 0;
    virtual QString OVTA_Delegate_getSourceStringByIndex(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual QImage OVTA_Delegate_getTransitionImageByIndex(int64_t index, OVTimeAxisControl*) = 0;
    virtual QImage OVTA_Delegate_getSourceImageByIndex(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    // The picture part alone, without the transition.
    virtual LVTime OVTA_Delegate_getVideoKeepTimeByIndex(int64_t index, OVTimeAxisControl*) = 0;
    // The whole span on the track (a slide: picture part plus transition).
    virtual LVTime OVTA_Delegate_getSourceKeepTimeByIndex(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual LVTime OVTA_Delegate_getSourceStartTimeByIndex(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual int64_t OVTA_Delegate_getTrackIndexForSourceIndex(int64_t index, int tracktype, OVTimeAxisControl*) = 0;
    virtual int64_t OVTA_Delegate_getSourceCountForType(int tracktype, OVTimeAxisControl*) = 0;
    virtual int OVTA_Delegate_getTimeTrackTypeForIndex(int64_t trackIndex, OVTimeAxisControl*) = 0;
    virtual int64_t OVTA_Delegate_getTimeTrackCount(OVTimeAxisControl*) = 0;
    // The slideshow's whole length.
    virtual LVTime OVTA_Delegate_getSourceKeepTime(OVTimeAxisControl*) = 0;
};
