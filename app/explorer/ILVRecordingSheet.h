#pragma once
// The voice recording sheet as the explorer controller drives it: opened on a
// window for a record path; when it closes it performs its action, and
// needSaveRecord() then says whether a recording waits at that path.
#include <QString>

#include <functional>

class QWidget;

class ILVRecordingSheet {
public:
    virtual ~ILVRecordingSheet() = default;
    virtual void loadSoundCaptureWnd(const QString& path, QWidget* window) = 0;
    virtual bool needSaveRecord() const = 0;
    virtual void setAction(std::function<void()> action) = 0;
};
