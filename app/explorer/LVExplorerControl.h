#pragma once
// The resource explorer panel of the main window and its controller: the
// category tree on top, the thumbnail list with its add view below, the size
// slider and the bottom tool bar. It answers both lists as their delegate,
// keeps the resource selection (indexes within one category, its owner),
// runs the category commands, deletion, zoom and fold, imports files through
// background runs, and takes the finished voice recording into the library.
//
// It reaches the main window only through ILVMainControl and the preview
// through ILVPreview. Main thread only; import runs hand everything back to
// the main thread and are joined when the controller goes.
#include "ILVRecordingSheet.h"
#include "LVExplorerModel.h"
#include "LVImportRun.h"

#include "COVSelector.h"

#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <list>
#include <memory>
#include <string>

class ILVMainControl;
class ILVPreview;
class LVView;
class OVImageListView;
class OVTreeListControl;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

class LVExplorerControl : public QObject,
                          public OVTLC_Delegate,
                          public OVImageListView_Delegate,
                          public EXplorerModeDelete {
    Q_OBJECT
public:
    // Takes the explorer model and the preview from mainControl and builds
    // the panel.
    explicit LVExplorerControl(ILVMainControl* mainControl, QObject* parent = nullptr);
    ~LVExplorerControl() override;

    // The panel's view; the main window controller places it.
    virtual QWidget* m_viewExplorer() const;
    virtual void upDataView();
    virtual void displayView();
    virtual void clearSelect();
    // Whether the selected category accepts new resources (state 0 or 1).
    virtual bool isSelectCanAddCategory() const;
    virtual void addResourceFromFinder();
    virtual void addCategory();
    virtual void Recoding();

    // The recording sheet (owned); without one the record command does nothing.
    void setRecordingSheet(std::unique_ptr<ILVRecordingSheet> sheet);
    ILVRecordingSheet* recordingSheet() const { return m_soundCaptrueControl.get(); }
    const QString& recordPath() const { return m_recordPath; }
    // The sheet's action: files the recording.
    void recodingAction(QObject* sender = nullptr);

    // Tool bar and slider.
    void clickZoomOut();
    void clickZoomIn();
    void changeSlideToChangeImageShowSize();
    void clickHideView();
    int sliderValue() const;
    void setSliderValue(int value);

    void setAddViewShow();
    void moveToSelectOrHead();
    static QString createCategoryName(const CLVRcLibrary* library);
    void deleteSelectResource();
    void deleteSelectResourceEnd();
    // Starts an import run of files into the selected category, from first.
    void startImport(const QStringList& files, int64_t firstPosition);
    void AddResourceSupportForFinder(const QStringList& files);
    void AddResourceSupportForCategory(const QStringList& files);
    void AddResourceSupport(int64_t index, const QStringList& files);
    // Whether an import run is still handing files over (tests).
    bool importRunning() const;

    // The selection and its parts (tests and the shell).
    COVSelector& selector() { return m_selector; }
    bool selectionIsOfSelectedCategory() const;
    OVImageListView* explorerView() const { return m_explorerView; }
    OVTreeListControl* treeListControl() const { return m_treeListControl; }
    QWidget* splitHandle() const { return m_splitHandle; }
    // The tree's share of the room above the tool bar; kept in the settings.
    void setTreeShare(double share);
    QWidget* addView() const { return m_addView; }
    QPushButton* recordButton() const { return m_btnRecord; }
    QSlider* slider() const { return m_slider; }
    QPushButton* expandButton() const { return m_btnExpand; }
    // The alert sheet shown last, while it shows.
    QMessageBox* currentAlert() const { return m_alert; }

    // OVTLC_Delegate
    bool OVTLC_Delegate_SingSlectItem(int64_t p, int64_t c, OVTreeListControl* control) override;
    bool OVTLC_Delegate_WillEditItem(int64_t p, int64_t c, int type, OVTreeListControl* control) override;
    bool OVTLC_Delegate_endEditItem(const QString& title, int64_t p, int64_t c, int type,
                                    OVTreeListControl* control) override;
    bool OVTLC_Delegate_WillDeleteItem(int64_t p, int64_t c, int type, OVTreeListControl* control) override;
    std::optional<bool> OVTLC_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                  const OVDragResourceData* customData, const QString& customType,
                                                  int64_t p, int64_t c, int type, OVTreeListControl* control) override;
    bool OVTLC_Delegate_dragInEnd(int dragType, const QStringList& filePaths, const OVDragResourceData* customData,
                                  const QString& customType, int64_t p, int64_t c, int type,
                                  OVTreeListControl* control) override;

    // OVImageListView_Delegate
    std::optional<bool> OVILV_Delegate_IsSelectItem(int64_t index, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_SingleSelectItem(int64_t index, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_AddSelectItem(int64_t index, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_SelectRangeItem(int64_t start, int64_t end, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_SelectAllItem(OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_SelectRegion(const QList<int64_t>& indexes, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_ClickBlank(OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_DoubleClick(int64_t index, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_DeleteKeyDown(OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_WillEditItemTitle(int64_t index, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_EditedItemTitle(int64_t index, const QString& title,
                                                       OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_WillDragOut(OVImageListView* view) override;
    std::optional<QStringList> OVILV_Delegate_GetDragOutCostomType(OVImageListView* view) override;
    std::optional<QVariant> OVILV_Delegate_GetDragOutCostomData(const QString& type, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_DragOutToChangePosition(int64_t position, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_DragOutToRemove(OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_EndDragOut(OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_WillDragIn(OVImageListView* view) override;
    std::optional<int64_t> OVILV_Delegate_WillDragInDragType(int64_t position, int dragType,
                                                             const QStringList& filePaths, const QMimeData* customData,
                                                             const QString& customType, OVImageListView* view) override;
    std::optional<bool> OVILV_Delegate_DragInEnd(int64_t position, int dragType, const QStringList& filePaths,
                                                 const QMimeData* customData, OVImageListView* view) override;

    // EXplorerModeDelete
    void EXplorerModeDelete_DisPalySourceView() override;
    void EXplorerModeDelete_LibrarySaveFailed(const std::string& path) override;
    void EXplorerModeDelete_LibraryWithoutLocks() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    ILVMainControl* m_mainControl = nullptr;

private:
    void loadNib();
    void awakeFromNib();
    void setDefaultData();
    void layoutPanel();
    int treeHeightFor(int panelHeight) const;
    void keepCategoriesInSight();
    void selectOwner();
    bool inTransitionCategory() const;
    CLVResourceCategory* categoryAt(int64_t group, int64_t child) const;
    QWidget* sheetWindow() const;
    QMessageBox* alert(const QString& messageKey, bool withCancel, std::function<void(bool ok)> done);
    void closeMessageSheet(const std::string& categoryID);
    void removeCategory(const std::string& categoryID, int64_t selectAfter);
    void previewResource(CLVResource* resource);
    void clearPreview();
    void queueListUpdate();
    void reapImports();

    LVExplorerModel* m_exploreModel = nullptr;
    ILVPreview* m_previreControl = nullptr;
    std::unique_ptr<ILVRecordingSheet> m_soundCaptrueControl;
    QPointer<QWidget> m_panel;
    QWidget* m_viewList = nullptr;
    QWidget* m_splitHandle = nullptr;
    double m_treeShare = 0.25;
    bool m_treeOpenedAtTop = false; // the tree has been shown from its top once
    int m_splitDragOffset = -1;
    QWidget* m_addView = nullptr;
    QLabel* m_addLabel = nullptr;
    QPointer<OVImageListView> m_explorerView; // the panel's child: may go with the main window first
    OVTreeListControl* m_treeListControl = nullptr;
    LVView* m_bottomToolBarView = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnRecord = nullptr;
    QPushButton* m_btnNewCategory = nullptr;
    QPushButton* m_btnZoomOut = nullptr;
    QPushButton* m_btnZoomIn = nullptr;
    QPushButton* m_btnExpand = nullptr;
    QImage m_imageScale, m_imageExpand;
    COVSelector m_selector;
    std::string m_selectorOwner; // the category ID the indexes belong to
    QString m_recordPath;
    bool m_mark = false;
    bool m_warnedSaveFailure = false;
    QPointer<QMessageBox> m_alert;
    std::list<std::unique_ptr<LVImportRun>> m_imports;
};
