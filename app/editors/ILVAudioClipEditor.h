#pragma once
// The modal audio clip editor as the editors reach it. It overwrites context
// only when the user presses OK; the call returns when the dialog is closed.
// Callers run it through LVRunModalEdit (preview paused, slideshow guarded).
class IOVDecoderInterface;
class COVAudioEditContext;

class ILVAudioClipEditor {
public:
    virtual ~ILVAudioClipEditor() = default;
    // source is the resource's media object (borrowed for the session);
    // nothing happens when either is null.
    virtual void StartEdit(IOVDecoderInterface* source, COVAudioEditContext* context) = 0;
};
