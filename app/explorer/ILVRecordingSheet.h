#pragma once
// The voice recording sheet as the explorer controller drives it: opened on a
// window for a record path; when it closes it sends its action, and
// needSaveRecord() then says whether a recording waits at that path.
#include <OVUI/OVTargetAction.h>

#include <QString>

class QWidget;

class ILVRecordingSheet {
public:
    virtual ~ILVRecordingSheet() = default;
    virtual void loadSoundCaptureWnd(const QString& path, QWidget* window) = 0;
    virtual bool needSaveRecord() const = 0;
    // Sent on the main thread after the sheet has closed.
    virtual void setAction(OVAction action) = 0;
};
