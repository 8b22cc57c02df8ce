/*
 * Lets the menu designer read the project's slideshows as disc titles, by index, and passes its
 * menu-size callback on to the wizard. With no manager set the count is 0, names are null and
 * pictures are empty.
 */
#include "DVDMenuZORInfo.h"

#include "CLVSlideshowManager.h"
#include "LVThumbnailService.h"
#include "OVCoreLib/OVMainThread.h"

#include <QMetaObject>

#include <cstring>

int DVDMenuZORInfo::GetVideoCount()
{
    return m_manager ? m_manager->getCount() : 0;
}

const char* DVDMenuZORInfo::GetVideoName(int i)
{
    CLVSlideshow* show = m_manager ? m_manager->getSlideshowByIndex(i) : nullptr;
    return show ? show->getName() : nullptr;
}

QImage DVDMenuZORInfo::GetVideoThumbnail(int i)
{
    CLVSlideshow* show = m_manager ? m_manager->getSlideshowByIndex(i) : nullptr;
    if (!show)
        return QImage();
    // A deep copy: the caller's picture never shares the slideshow's pixels.
    return show->getThumbnail().copy();
}

QImage DVDMenuZORInfo::CreateVideoThumbnail(int i)
{
    CLVSlideshow* show = m_manager ? m_manager->getSlideshowByIndex(i) : nullptr;
    if (!show)
        return QImage();
    LVThumbnailSubject subject;
    const char* id = show->getThumbnailID();
    // A plain colour has no library file behind its id, so the colour itself becomes the subject;
    // without a colour slide the subject stays default.
    if (std::strcmp(id, LV_COLOR_RESOURCE_ID) == 0) {
        if (CLVColorSlide* colour = show->getThumbnailColorSlide())
            subject = LVThumbnailSubject::color(colour->getColor());
    } else {
        subject = LVThumbnailSubject::resource(show->getRcLibrary(), id);
    }
    QPointer<QWidget> view = m_view;
    return LVThumbnailService::shared().request(subject, kCanvasPictureSize, view, [view](const QImage&) {
        if (view)
            view->update();
    });
}

void dvdMenuControlCallback(void*, int, void* user)
{
    auto* wizard = static_cast<QObject*>(user);
    if (!wizard)
        return;
    // Called by name, so the wizard must declare dataSourceDidChange() as a slot or invokable.
    OVPerformOnMainThread(wizard, [wizard] { QMetaObject::invokeMethod(wizard, "dataSourceDidChange"); });
}
