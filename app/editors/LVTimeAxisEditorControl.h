#pragma once
// The editor pane below the tab bar: a 33-pixel button bar (add colour
// slide, storyboard/timeline switch, edit, zoom in and out) over the
// storyboard or the timeline of the selected slideshow. It owns both editor
// controllers and the audio clip dialog they share, and forwards the main
// window's entry operations to the editor that is shown. Actions that open a
// modal window are queued, so they run after the click has been handled.
// Main thread only.
#include "ILVPreview.h"

#include "LVTime.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class CLVSlideshow;
class CLVSlideshowManager;
class ILVMainControl;
class ILVPhotoEditor;
class LVAudioEditControl;
class LVSceneControl;
class LVTimeLineControl;
class QPushButton;
class QStackedWidget;
class QWidget;

class LVTimeAxisEditorControl : public QObject {
    Q_OBJECT
public:
    explicit LVTimeAxisEditorControl(ILVMainControl* mainControl, QObject* parent = nullptr);
    ~LVTimeAxisEditorControl() override;

    // The pane's view; the main window controller places it.
    virtual QWidget* m_viewTimeAxisEditor() const;
    // Shows the editor chosen (storyboard first), hides the other, refreshes.
    virtual void updateShow();
    virtual void refresh();
    virtual void clearSelect();
    virtual bool isSelectItem() const;
    virtual void editSlide();
    // Asks for a colour and inserts a colour slide of it.
    virtual void addColorSlide();
    // The timeline controller: the preview's position target.
    virtual QObject* getTimeLineControl() const;
    // The timeline's position report, bound to getTimeLineControl().
    virtual LVPlayAction getPlayAction() const;

    // The buttons.
    void clickAddSlide();
    void clickChangeShow();
    void clickEdit();
    void clickZoomIn();
    void clickZoomOut();

    // 0 the storyboard, 1 the timeline.
    int curShowSubView() const { return m_curShowSubView; }
    LVSceneControl* sceneControl() const { return m_lvSeceneControl; }
    LVTimeLineControl* timeLineControl() const { return m_lvTimeLineControl; }
    LVAudioEditControl* audioEditControl() const { return m_audioEditControl; }
    // The photo editor both editors use: the pane's own window unless one is
    // lent here (not owned).
    void setPhotoEditor(ILVPhotoEditor* editor);
    ILVPhotoEditor* photoEditor() const { return m_imageEditCtrl; }
    QPushButton* zoomInButton() const { return m_buttonZoomIn; }
    QPushButton* zoomOutButton() const { return m_buttonZoomOut; }

    // Inserts a 2000 ms colour slide at the shown editor's insert index; false
    // when no slideshow is selected or the colour is invalid.
    bool insertColorSlide(const QColor& colour);

    // The model brought music clips of `show` to their songs' measures
    // (CLVSlideshowManager::followMeasuredMusic): the selected show is
    // loaded into the preview afresh and redrawn.
    void showMeasuredMusic(CLVSlideshow* show);

    // The zoom steps: unit time 100 to 6000 ms, pixel time 10 to 600 ms;
    // nullopt where the step changes nothing.
    static int64_t zoomInUnit(int64_t unit);
    static std::optional<int64_t> zoomOutUnit(int64_t unit);
    static int64_t zoomInPixel(int64_t pixel);
    static std::optional<int64_t> zoomOutPixel(int64_t pixel);

protected:
    // Runs the colour panel modally; nullopt when cancelled. Tests answer it.
    virtual std::optional<QColor> askColor();

private:
    void buildPane();

    ILVMainControl* m_mainControl = nullptr;
    QPointer<QWidget> m_view;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_btnAddColorSlide = nullptr;
    QPushButton* m_btnchangeTimeAndScene = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_buttonZoomIn = nullptr;
    QPushButton* m_buttonZoomOut = nullptr;
    LVAudioEditControl* m_audioEditControl = nullptr;
    LVSceneControl* m_lvSeceneControl = nullptr;
    LVTimeLineControl* m_lvTimeLineControl = nullptr;
    ILVPhotoEditor* m_imageEditCtrl = nullptr;
    std::unique_ptr<ILVPhotoEditor> m_ownPhotoEditor;
    int m_curShowSubView = 0;
    CLVSlideshowManager* m_observedManager = nullptr;
    int m_musicObserver = 0; // our place among its music observers
};
