#pragma once
// The preview pane as the editors, the explorer and the main window
// controller call it. LVPreviewControl implements it; editor tests use a
// fake that logs the calls. Main thread only. The pane borrows the loaded
// source: whoever deletes a source that may be loaded calls clearDecode first.
//
// Every operation that reaches the player waits for its worker, which may be
// waiting for a slideshow's edit lock: none may run while this thread holds an
// LVEditGuard (the implementations check LVEditGuard::checkNotHeld()).
#include <QtGlobal>

#include <functional>

class IOVDecoderInterface;
class QObject;

// Receives each displayed position, in 100-ns ticks.
using LVPlayAction = std::function<void(qint64 ticks)>;

class ILVPreview {
public:
    virtual ~ILVPreview() = default;
    // Unloading and loading empty the target and action.
    virtual void clearDecode() = 0;
    // Loads source (borrowed; null loads nothing).
    virtual void setDecode(IOVDecoderInterface* source) = 0;
    virtual IOVDecoderInterface* getDecode() const = 0;
    // While not playing, also pauses there and reports the position.
    virtual void seekTime(qint64 ticks) = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Positions are reported only when both are set, and only while target lives.
    virtual void setTarget(QObject* target) = 0;
    virtual void setAction(LVPlayAction action) = 0;
    virtual QObject* getTarget() const = 0;
    // The last displayed position in ticks, at millisecond precision.
    virtual qint64 getProcess() const = 0;
};
