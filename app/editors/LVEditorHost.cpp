/*
 * Gives the editors their shared way to the selected slideshow, the preview and the library, and
 * carries out what must follow an edit. Changes go through LVSlideEdits or a modal editor, and
 * afterEdit then brings the preview, thumbnail, selection and save flag up to date. The photo and
 * music edits only report whether the slide changed, leaving the follow-up to their caller. The
 * main control may be null; the lookups then give null.
 */
#include "LVEditorHost.h"

#include "ILVAudioClipEditor.h"
#include "ILVMainControl.h"
#include "ILVPhotoEditor.h"
#include "ILVPreview.h"
#include "LVModalEdit.h"
#include "LVSlideEdits.h"
#include "LVSlidePicture.h"

#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "CLVSlideshowManager.h"

#include <OVUI/OVDragResourceData.h>

LVEditorHost::LVEditorHost(ILVMainControl* mainControl, QObject* editor, std::function<void()> afterReload)
    : m_mainControl(mainControl), m_editor(editor), m_afterReload(std::move(afterReload))
{
}

CLVSlideshow* LVEditorHost::slideshow() const
{
    CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    // A negative selection means that no slideshow is selected.
    if (!manager || manager->getSelect() < 0)
        return nullptr;
    return manager->getSlideshowByIndex(manager->getSelect());
}

ILVPreview* LVEditorHost::preview() const
{
    return m_mainControl ? m_mainControl->m_lvPreviewControl() : nullptr;
}

CLVRcLibrary* LVEditorHost::library() const
{
    return m_mainControl ? m_mainControl->getRcLibrary() : nullptr;
}

std::vector<CLVResource*> LVEditorHost::droppedResources(const QMimeData* data, const char* dragType) const
{
    std::vector<CLVResource*> list;
    CLVRcLibrary* lib = library();
    if (!lib)
        return list;
    // Only our drag data, and only resources the library still holds.
    auto known = [lib](const OVDraggedResource& r) {
        // Comparing the object as well as the ID turns away a drag whose resource has since been
        // replaced by another under the same ID.
        return lib->getResourceByID(r.resourceId.toUtf8().constData()) == r.object;
    };
    if (const OVDragResourceData* drag = OVDragResourceData::acceptable(data, dragType, known))
        for (const OVDraggedResource& r : drag->resources())
            list.push_back(lib->getResourceByID(r.resourceId.toUtf8().constData()));
    return list;
}

bool LVEditorHost::insertColour(CLVSlideshow* show, const QColor& colour, int64_t index)
{
    if (!show || !LVSlideEdits::insertColour(show, colour, index))
        return false;
    // The show's content has changed, so the preview must load it again.
    afterEdit(show, {.reload = true, .play = LVAfterEdit::Play::Stop, .thumbnail = true, .changed = true});
    return true;
}

bool LVEditorHost::editPhoto(ILVPhotoEditor* editor, CLVSlideshow* show, int64_t index)
{
    CLVPictrueSlide* slide = LVSlideEdits::pictureAt(show, index);
    // With no photo editor the picture counts as one that cannot be had.
    if (!slide || !editor)
        return false;
    // Orders are in whole-picture pixels: the editor is told the picture's scale.
    double scale = 1.0;
    const QImage picture = LVSlideEditPicture(show, static_cast<int>(index), &scale);
    if (picture.isNull())
        return false;
    bool changed = false;
    LVRunModalEdit(preview(), show, [&] {
        // The editor changes the slide's context in place and returns nothing, so a change is
        // found by comparing the slide's document text before and after.
        const std::string before = LVSlideEdits::documentText(slide);
        editor->startWithImageAtScale(picture, slide->getImageContext(), scale);
        changed = LVSlideEdits::documentText(slide) != before;
    });
    return changed;
}

// Returns whether the session could run, not whether the clip changed; that goes to changed, which
// is cleared first so it is valid on every return.
bool LVEditorHost::editMusic(ILVAudioClipEditor* editor, CLVSlideshow* show, int64_t index, bool* changed)
{
    if (changed)
        *changed = false;
    CLVMusicSlide* slide = LVSlideEdits::musicAt(show, index);
    CLVRcLibrary* lib = library();
    CLVResource* resource = slide && slide->getID() && lib ? lib->getResourceByID(slide->getID()) : nullptr;
    if (!resource)
        return false;
    LVRunModalEdit(preview(), show, [&] {
        const std::string before = LVSlideEdits::documentText(slide);
        if (editor)
            editor->StartEdit(resource->getResourceObject(), slide->getMusicContext());
        // Runs even with no editor, and before the comparison, so what it alters counts as a
        // change too.
        LVSlideEdits::takeMusicCut(show, index);
        if (changed)
            *changed = LVSlideEdits::documentText(slide) != before;
    });
    return true;
}

// Unloads even when this show is already loaded, which load() would skip. The callback runs
// without a preview as well.
void LVEditorHost::reload(CLVSlideshow* show)
{
    if (ILVPreview* p = preview()) {
        p->clearDecode();
        p->setDecode(show);
    }
    if (m_afterReload)
        m_afterReload();
}

void LVEditorHost::load(CLVSlideshow* show)
{
    ILVPreview* p = preview();
    if (p && p->getDecode() != show) {
        p->clearDecode();
        p->setDecode(show);
    }
}

// The order matters: a reload comes first because it would undo a later seek, and stop or pause
// precedes the seek so that the requested position is the one that remains. A negative seekMs
// means no seek. It reaches the player, so no LVEditGuard may be held here.
void LVEditorHost::afterEdit(CLVSlideshow* show, const LVAfterEdit& steps)
{
    if (steps.reload)
        reload(show);
    ILVPreview* p = preview();
    if (p && steps.play == LVAfterEdit::Play::Stop)
        p->stop();
    if (p && steps.play == LVAfterEdit::Play::Pause)
        p->pause();
    if (p && steps.seekMs >= 0)
        p->seekTime(LVTime::msToTicks(steps.seekMs));
    if (steps.thumbnail && show && !show->getThumbnailIsFixity() && m_mainControl)
        m_mainControl->setSlideShowThumbnail();
    if (steps.select && m_mainControl)
        m_mainControl->upDateSelect(m_editor);
    if (steps.changed)
        if (CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr)
            manager->setNeedSave(true);
}
