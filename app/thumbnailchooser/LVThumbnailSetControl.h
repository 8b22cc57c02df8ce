#pragma once
// The slideshow thumbnail chooser: a sheet listing the project's slideshows
// on the left and the picture-track slides of the chosen one on the right.
// Choosing a slide makes it the slideshow's fixed thumbnail at once; OK or a
// double click ends the sheet and tells the owner's target. Cancel, Escape
// or closing the sheet puts every thumbnail back as it was when the sheet
// opened and tells nobody: what the owner shows is the project's again. The
// pictures come from the thumbnail service, so painting never decodes a
// file. Made by the main window, the explorer and the DVD wizard, each with
// its own target and action. Main thread only.
#include <OVUI/OVTargetAction.h>

#include "OVImageListView.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class CLVColorSlide;
class CLVSlideshow;
class CLVSlideshowManager;
class LVView;
class QPushButton;
class QWidget;

class LVThumbnailSetControl : public QObject,
                              public OVImageListView_DataSource,
                              public OVImageListView_Delegate {
    Q_OBJECT
public:
    explicit LVThumbnailSetControl(CLVSlideshowManager* project, QObject* parent = nullptr);
    ~LVThumbnailSetControl() override;

    // Performed when the sheet ends with OK or a double click.
    virtual void setTarget(QObject* target) { m_target = target; }
    virtual void setAction(OVAction action) { m_action = std::move(action); }
    // Opens the sheet on the active window, else on window.
    virtual void showWindow(QWidget* window);
    void endWindow();
    void clickOk(QObject* sender);
    void clickCancel(QObject* sender);

    bool isClose() const { return m_isClose; }
    int64_t selectedSlideshow() const { return m_slideshowSelect; }
    QDialog* window() const { return m_window; }
    OVImageListView* slideshowList() const { return m_slideshowView; }
    OVImageListView* slideList() const { return m_sourceView; }
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }

    // OVImageListView_DataSource
    int64_t OVILV_DataSource_SourceCount(OVImageListView* view) override;
    QImage OVILV_DataSource_SourceImageAtIndex(int64_t index, OVImageListView* view) override;
    std::optional<QString> OVILV_DataSource_SourceTitleAtIndex(int64_t index, OVImageListView* view) override;
    // OVImageListView_Delegate
    std::optional<bool> OVILV_Delegate_SingleSelectItem(int64_t index, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_IsSelectItem(int64_t index, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_DoubleClick(int64_t index, OVImageListView* view) override;
    // The arrows move the choice as a click does; at an edge the choice stays.
    std::optional<bool> OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step, OVImageListView* view) override;

protected:
    CLVSlideshowManager* m_slideshowManager = nullptr;
    QPointer<QObject> m_target;
    OVAction m_action;

private:
    void awakeFromNib();
    CLVSlideshow* chosenSlideshow() const;
    // What the service has now for a subject; the list redraws when it comes.
    QImage picture(const class LVThumbnailSubject& subject, OVImageListView* view);
    // The sheet ended without OK: the thumbnails as they were at the opening.
    void restoreThumbnails();

    // One slideshow's thumbnail as the sheet found it.
    struct KeptThumbnail {
        std::string id;
        bool fixed = false;
        CLVColorSlide* colour = nullptr;
    };
    std::vector<KeptThumbnail> m_opened;

    QPointer<QDialog> m_window;
    OVImageListView* m_slideshowView = nullptr;
    OVImageListView* m_sourceView = nullptr;
    LVView* m_viewBack = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    int64_t m_slideshowSelect = -1;
    bool m_isClose = true;
};
