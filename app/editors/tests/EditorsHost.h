#pragma once
// A main window for the editors' tests: a real project and library, the
// fake preview, and the host's calls written into the preview's log, so one
// call sequence shows every follow-up step of an edit.
#include "EditorsTestSupport.h"
#include "ILVMainControl.h"

#include "CLVSlideshowManager.h"
#include "SlideshowFixture.h"

#include "CRetouvoContext.h"
#include "COVAudioEditContext.h"

#include <OVUI/OVDragResourceData.h>

#include <memory>
#include <string>
#include <vector>

namespace edtest {

class FakeHost : public ILVMainControl {
public:
    CLVSlideshowManager manager;
    CLVRcLibrary* library = nullptr;
    FakePreview preview;
    // A real preview in place of the fake, when set.
    ILVPreview* realPreview = nullptr;

    QWidget* m_wndMainWindow() const override { return nullptr; }
    ILVPreview* m_lvPreviewControl() const override
    {
        return realPreview ? realPreview : const_cast<FakePreview*>(&preview);
    }
    LVExplorerModel* m_explorerModel() const override { return nullptr; }
    LVExplorerControl* m_lvExplorerControl() const override { return nullptr; }
    LVTimeAxisEditorControl* m_lvTimeAxisEditorControl() const override { return nullptr; }
    CLVSlideshowManager* getSlideshowManager() override { return &manager; }
    CLVRcLibrary* getRcLibrary() override { return library; }
    void upDateSelect(QObject*) override { preview.log << "upDateSelect"; }
    void UpDateView(QObject*) override {}
    void setSlideShowThumbnail() override { preview.log << "thumbnail"; }
    void setEnableMenuItem(bool) override {}
    void setShowExplorerView(bool) override {}
    void endExportvideoFile() override {}
    void endBurnDVD() override {}
};

// A project with one selected slideshow over a fixture library that holds
// pictures p0..p9, music m5 (5 s) and m7 (7 s), transitions 1001.. as the
// explorer makes them, "empty effect" and the black picture.
struct Project {
    modeltest::SlideshowFixture fx;
    FakeHost host;
    CLVSlideshow* show = nullptr;

    explicit Project(int pictures = 5, bool selected = true)
    {
        for (int i = 0; i < 10; ++i)
            fx.addPicture(("p" + std::to_string(i)).c_str(), QColor::fromHsv(i * 36, 200, 220));
        fx.addMusic("m5", 5, 1000);
        fx.addMusic("m7", 7, 1000);
        fx.addBlack();
        addTransition("1001");
        addTransition("1002");
        addTransition(LV_EMPTY_EFFECT_ID);
        host.library = &fx.library;
        host.manager.setResourceLibrary(&fx.library);
        show = new CLVSlideshow;
        host.manager.addSlideshow(show);
        for (int i = 0; i < pictures; ++i)
            show->addSlide(fx.pictureSlide(("p" + std::to_string(i)).c_str(), 2000), LV_TRACK_VIDEO);
        if (selected)
            host.manager.setSelect(0);
    }
    void addTransition(const char* id)
    {
        auto* r = new CLVResource(LV_STATE_HIDDEN, LV_RESOURCE_EFFECT);
        r->setID(id);
        r->setCategoryID("effects");
        auto* c = new CLVRcContext;
        c->setName(id);
        QImage thumb(40, 30, QImage::Format_RGB32);
        thumb.fill(QColor(90, 140, 200));
        c->setThumbnailFroClone(thumb);
        r->setContext(c);
        fx.library.addResource(r);
    }
    CLVResource* resource(const char* id) { return fx.library.getResourceByID(id); }
    // A green colour slide at the end of the picture track, fixed as the show's thumbnail.
    void addColourThumbnail()
    {
        auto* colour = new CLVColorSlide;
        colour->setColor(QColor(10, 200, 30));
        colour->setKeepTime(LVTime(2000));
        show->addSlide(colour, LV_TRACK_VIDEO);
        show->setThumbnailForColorSlide(colour);
        show->setThumbnailIsFixity(true);
    }
    // Our drag data for resources of the library.
    std::unique_ptr<OVDragResourceData> drag(const char* type, const std::vector<const char*>& ids)
    {
        QList<OVDraggedResource> list;
        for (const char* id : ids)
            list.append({resource(id), QString::fromLatin1(id)});
        return std::make_unique<OVDragResourceData>(type, list);
    }
    // A music clip with its cut, in ticks.
    void addMusicClip(const char* id, int64_t beginMs, int64_t keepMs, int64_t cutStartTicks, int64_t cutEndTicks)
    {
        CLVMusicSlide* slide = fx.musicSlide(id, beginMs, keepMs);
        slide->getMusicContext()->setCutEnd(cutEndTicks);
        slide->getMusicContext()->setCutStart(cutStartTicks);
        show->addSlide(slide, LV_TRACK_AUDIO);
    }
    // A music resource "broken" whose file is missing.
    CLVResource* addUnreadableMusic()
    {
        auto* broken = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_MUSIC);
        broken->setID("broken");
        auto* ctx = new CLVMusicRcContext;
        ctx->setPath((fx.folder + "/missing.wav").c_str());
        broken->setContext(ctx);
        fx.library.addResource(broken);
        return broken;
    }
    // "id:keep" per strip slide, "+tid:tkeep" when it has a transition.
    std::string strip() const
    {
        std::string s;
        for (int i = 0; i < show->getSlideCountByTrackType(LV_TRACK_VIDEO); ++i) {
            auto* slide = dynamic_cast<CLVPictrueSlide*>(show->getSlideByIndex(i, LV_TRACK_VIDEO));
            if (!s.empty())
                s += ' ';
            s += std::string(slide->getID() ? slide->getID() : "?") + ":" +
                 std::to_string(slide->getKeepTime().getTime()) + "@" + std::to_string(slide->getBeginTime().getTime());
            if (slide->hasTransition())
                s += "+" + std::string(slide->getTransitionID()) + ":" + std::to_string(slide->getTsKeepTime().getTime());
        }
        return s;
    }
    // "id:begin:keep" per music slide.
    std::string music() const
    {
        std::string s;
        for (int i = 0; i < show->getSlideCountByTrackType(LV_TRACK_AUDIO); ++i) {
            CLVSlide* slide = show->getSlideByIndex(i, LV_TRACK_AUDIO);
            if (!s.empty())
                s += ' ';
            s += std::string(slide->getID()) + ":" + std::to_string(slide->getBeginTime().getTime()) + ":" +
                 std::to_string(slide->getKeepTime().getTime());
        }
        return s;
    }
};

} // namespace edtest
