#pragma once
// The one way the editors run a modal editor session (photo editor, audio
// clip dialog): the preview is paused first (Pause returns once the player's
// worker has left the source), the slideshow's edit guard is held for the
// whole session and released before this returns; the caller then runs its
// follow-up steps (reload, seek, dirty), which must not run under the guard.
// The editors are application-modal, so nothing else edits the slideshow or
// drives the preview meanwhile. Main thread only.
#include <functional>

class ILVPreview;
class CLVSlideshow;

void LVRunModalEdit(ILVPreview* preview, CLVSlideshow* slideshow, const std::function<void()>& session);
