#pragma once
// The slideshow tabs under the editors: one tab per slideshow of the open
// project, tab k showing slideshow k - 1. Adds, selects, renames and deletes
// slideshows as the strip asks, keeps the names unique and within what the
// project can store, and puts each slideshow's thumbnail on its tab. Owns the
// strip. Main thread only.
#include "OVTabLabelControl.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>

class CLVRcLibrary;
class CLVSlideshow;
class CLVSlideshowManager;
class QWidget;
class LVTabTurns;

// What the tabs need from the main window. Everything here is called on the
// main thread, while the host lives.
class ILVSlideshowTabsHost {
public:
    virtual ~ILVSlideshowTabsHost() = default;

    // The open project, its resource library and the parent of the tabs'
    // warnings and questions.
    virtual CLVSlideshowManager* getSlideshowManager() = 0;
    virtual CLVRcLibrary* getRcLibrary() = 0;
    virtual QWidget* m_wndMainWindow() const = 0;

    // Slideshow index was selected: the editors and the preview show it.
    virtual void slideshowSelected(int index) = 0;
    // A slideshow was appended; renamed; index is about to be removed (nothing
    // may keep showing it); the removal is done.
    virtual void slideshowAdded() = 0;
    virtual void slideshowRenamed(int index, const char* name) = 0;
    virtual void slideshowRemoving(int index) = 0;
    virtual void slideshowRemoved() = 0;
    // The tab's thumbnail was double-clicked.
    virtual void chooseSlideshowThumbnail() = 0;
};

class LVSlideshowTabs : public OVTabLabelDelegate {
public:
    explicit LVSlideshowTabs(ILVSlideshowTabsHost& host);
    ~LVSlideshowTabs() override;
    LVSlideshowTabs(const LVSlideshowTabs&) = delete;
    LVSlideshowTabs& operator=(const LVSlideshowTabs&) = delete;

    OVTabLabelControl* strip() const { return m_strip; }
    QWidget* view() const { return m_view; }

    // One tab per slideshow again, the first selected.
    void reload();
    // As reload(), over event-loop turns of a few milliseconds each, so a
    // long project keeps no turn long; the first show is selected once its
    // tab is there. Input
    // reaching the application before the last tab finishes them at once.
    void reloadOverTurns();
    // The tabs reloadOverTurns() has still to add, added now.
    void finishReload();
    // reloadOverTurns() has tabs still to add.
    bool isReloading() const { return m_turns != nullptr; }
    // "MySlideshow" and the smallest number from 1 that no slideshow of
    // project has.
    static QString createSlideshowName(const CLVSlideshowManager& project);
    // Puts slideshow index's thumbnail on its tab.
    void setThumbnail(int index);

    // OVTabLabelDelegate
    void OVTablabelControlAdd(OVTabLabelControl* strip) override;
    std::optional<bool> OVTablabelControlSelecting(OVTabLabelControl* strip, const QString& id) override;
    std::optional<bool> OVTablabelControlEditing(OVTabLabelControl* strip, const QString& id) override;
    std::optional<bool> OVTablabelControlEdited(OVTabLabelControl* strip, const QString& id,
                                                const QString& name) override;
    std::optional<bool> OVTablabelControlDeleting(OVTabLabelControl* strip, qint64 index) override;
    void OVTablabelControlDelete(OVTabLabelControl* strip, qint64 index) override;
    void OVTablabelControlDoubleClickThumbImage() override;

private:
    CLVSlideshowManager& project() const { return *m_host.getSlideshowManager(); }
    void warn(const char* key);
    // The deletion question's end: code 1 OK, 0 Cancel.
    void closeMessageSheet(int code, int index);
    // What a slideshow's tab shows now; the picture may follow later.
    QImage tabThumbnail(CLVSlideshow* slideshow);

    ILVSlideshowTabsHost& m_host;
    OVTabLabelControl* m_strip = nullptr;
    QPointer<QWidget> m_view;
    // While reload() rebuilds the tabs, the strip's calls change nothing.
    bool m_isReLoadProject = false;
    // The deletion question was answered: the next delete goes ahead.
    bool m_isRemoveSlideshow = false;
    // Adds the next tabs of reloadOverTurns(); false when none are left.
    bool addNextTabs();
    void stopTurns();
    friend class LVTabTurns;
    std::unique_ptr<LVTabTurns> m_turns;
    int m_nextTab = 0;
    // reloadOverTurns() has selected the first show.
    bool m_firstSelected = false;
};
