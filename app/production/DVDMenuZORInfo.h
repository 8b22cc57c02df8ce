#pragma once
// The disc's titles as the menu designer reads them: title i is slideshow i
// of the project. And the wizard's menu-size procedure.
//
// Threads: the designer asks on the main thread (names, counts, canvas
// pictures) and on the production task's thread (names, full-size pictures);
// this only reads the project.
#include "IOVMenuVideoInfo.h"

#include <QPointer>
#include <QWidget>

class CLVSlideshowManager;

class DVDMenuZORInfo : public IOVMenuVideoInfo {
public:
    explicit DVDMenuZORInfo(CLVSlideshowManager* manager = nullptr) : m_manager(manager) {}
    void setZORManager(CLVSlideshowManager* manager) { m_manager = manager; }
    CLVSlideshowManager* getZORManager() const { return m_manager; }
    // The designer view, redrawn when a canvas picture asked for becomes ready
    // (main thread); it also drops pictures that arrive after it has gone.
    void setThumbnailView(QWidget* view) { m_view = view; }

    int GetVideoCount() override;
    const char* GetVideoName(int i) override;
    // The slideshow's own picture, copied; never a placeholder. May decode.
    QImage GetVideoThumbnail(int i) override;
    // From the thumbnail service: its placeholder at once when the picture is
    // not ready yet. Main thread; never decodes.
    QImage CreateVideoThumbnail(int i) override;

    // The longest side of the canvas pictures.
    static constexpr int kCanvasPictureSize = 256;

private:
    CLVSlideshowManager* m_manager = nullptr;
    QPointer<QWidget> m_view;
};

// The menu-size procedure the wizard registers with the designer: calls the
// wizard's (user, a QObject) dataSourceDidChange() on the main thread without
// waiting; dropped when the wizard has gone by then. The size is not read.
void dvdMenuControlCallback(void* size, int value, void* user);
