#pragma once
// The designer view's controller: holds the model, turns facade calls and
// button actions into model operations and keeps the page indicator, the
// navigation, add-frame and aspect buttons in step with the model's pages.
// Main thread only. The model belongs to the facade; the views to the widget
// tree the controller builds.
#include "OVMenuWindowView.h"
#include "PallenorModel.h"
#include "PallenorState.h"

#include "ZKImageListView.h"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;
class OVMenuMusicField;
class OVMenuWindowView;
class PallenorPopUpButtonCell;

class PALLENOR_EXPORT PallenorControl : public QObject,
                                        public OVMenuWindowViewDataSource,
                                        public ZKImageListDataSource {
    Q_OBJECT
public:
    // With the facade's model; the list kind starts as templates.
    explicit PallenorControl(std::shared_ptr<PallenorModel> model);
    // With a model of its own.
    PallenorControl();
    ~PallenorControl() override;
    // Sets the controls up once the widget tree exists (called by construction).
    void awakeFromNib();
    void setWindow(QWidget* window) { m_window = window; }
    static int currentIndexOfListView() { return PallenorState::shared().currentIndexOfListView; }
    // Gives the model an empty page list when it has none.
    void addToCustomTemplate();

    QWidget* dvdMenuView() const { return m_view; }
    QWidget* contentView() const { return m_view; }
    QWidget* window() const { return m_window; }
    OVMenuWindowView* dvdMenuWindowView() const { return m_canvas; }
    PallenorModel* dvdMenuModel() const override { return m_model.get(); }

    // Titles, forwarded to the model with the view's follow-ups.
    bool addObject(int t);
    bool deleteObject(int t);
    bool deleteObjects(int first, int last);
    bool moveObject(int from, int to);
    bool switchObject(int a, int b);

    // Pages and navigation.
    void setCurrentPage(int page);
    void setTotalPage(int count);
    void currentPageAdd();
    void nextBtn();
    void previousBtn();
    void synchronizeMenuModelData();
    void upDateControlFace();
    void updateTips() override;
    void showTips();
    void resetTemplateControl();
    void menuNeedsReload();
    QString tipsText() const;

    // List kind: 0 the template list, 1 the element list; tag 0 / 1 of the switch.
    void switchListView(int which) override;
    void showTOrE(int tag);
    void setListViewSelectItem(int index) override;
    void setSelectedNewBtnWithNewItem(const QString& title) override;

    // Aspect and norm.
    void setPixAspect(OVPixAspect aspect);
    // Tag 0 is 4:3, tag 1 16:9.
    void switchTemplateScale(int tag);
    // The rectangle of one aspect's edit area in the other's (aspect 1: 4:3 to 16:9).
    COVRectEx _scaleRect(COVRectEx r, OVPixAspect aspect) const;
    OVPixAspect getPixAspect() const { return m_model->getPixAspect(); }
    void setNorm(OVNorm norm) { m_model->setNorm(norm); }
    OVNorm getNorm() const { return m_model->getNorm(); }

    // Menu size and the change flag (one flag per process).
    void setMenuSizeProc(OVMenuSizeProc proc, int nObject, void* pObject);
    bool menuDataChanged() const;
    void setMenuDataIsChanged(bool changed) override;

    // Button states, for tests and the layout: active means on and enabled.
    bool previousActive() const;
    bool nextActive() const;
    bool addFrameActive() const;
    bool scaleTo4x3Active() const;
    bool scaleTo16x9Active() const;
    bool templateBtnActive() const;
    bool elementBtnActive() const;
    ZKImageListView* templateList() const { return m_templateList; }
    QComboBox* selectNewElement() const { return m_selectNewElement; }
    QComboBox* comboBox() const { return m_comboBox; }
    OVMenuMusicField* musicPath() const { return m_musicPath; }

    // Library list: its data source by the kind shown.
    int64_t numberOfItemsInImageListView(ZKImageListView* list) override;
    QImage imageListView_thumbnailForItem(ZKImageListView* list, int64_t index) override;
    std::optional<QString> imageListView_nameForItem(ZKImageListView* list, int64_t index) override;
    // Reads and shows library kind (0 backgrounds, 1 buttons, 2 frames, 3
    // templates) and highlights what the current page uses.
    void setSourceList(int kind) override;
    void selectedNewElementItem();
    void comboBoxSelectionDidChange();
    void templateSourceList();
    void backgroundSourceList();
    void frameSourceList();
    void buttonSourceList();
    // Applies the list's selected item to the page (or all pages for a template).
    void itemClickedWithMessage(ZKImageListViewMsg* message);
    int _findResourceInList(COVList* list, COVMenuItem* element) const;
    int _countOfTemplateOfCategory(int category) const;
    int _categoryIndexChangeToTemplateIndex(int index, int category) const;

    // Menu document: the root element belongs to the caller. Loading gives
    // up the reader; a document without pages is refused (false) and the
    // pages stay.
    xmlNodePtr getMenuXMLData();
    void saveFrameForTemplate(COVMenuTemplate* page, xmlNodePtr templateNode);
    bool loadMenuXMLData(xmlTextReaderPtr reader);

    // Page music.
    void addMusic();
    // The panel's file chooser (made on first use, kept for its folder).
    QDialog* musicPanel();
    // What addMusic does with the chosen file.
    void addMusicFile(const QString& path);
    // True when estimate needs no question or the user chose "OK".
    bool confirmMusicSize(int64_t estimate);
    bool _showMenuSizeAlert();
    void _updateMusic();
    void _delMusicAction();
    void _checkMusic();
    static QString _getResourceSavePath();
    // The folder page music is copied into, not made here (the start's
    // leftover sweep looks into it).
    static QString resourceFolder();
    static QString _converteToCachePath(const QString& path);
    // Copies through a temporary file and renames it into place; false when
    // the copy fails or a file of that name is already there (it stays).
    static bool _copyFileToCache(const QString& path, QString* error = nullptr);

    // Added title frames.
    void addFrame();

    // The canvas's page drawing: the page less the selected element is
    // composed once per selection (every time while nothing is selected);
    // captions, the page title and the selected element are drawn live.
    bool implementsDraw() const override { return true; }
    void draw_except(QPainter* painter, const COVRectEx& rect, int except) override;
    QImage currentBackgound(int except);
    int compositionCount() const { return m_compositions; } // for tests
    // Canvas call-backs.
    void totalPageAdd() override;
    int getThumbnailCount() override;
    void setAddFrameBtnState(bool active) override;

protected:
    // Keeps the library list as wide as its scroll view's viewport.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void updateAddBtnState();
    void applyTemplate(int selected);
    void applyFrame(COVMenuFrame* libraryFrame);
    bool applyButton(int selected);
    void applyBackground(COVMenuBackground* background);
    void highlightPageTemplate();
    void fillCategoryPopUp();
    COVMenuTemplate* currentTemplate() const;
    void setActive(QPushButton* button, bool active);
    void setPairOfBtnState(OVPixAspect aspect);
    void updatePreAndNextBtnState();
    void callMenuSizeProc();
    void changeEditBgScale();

    std::shared_ptr<PallenorModel> m_model;
    // Embedded by the wizard in its own window, which may delete it first.
    QPointer<QWidget> m_view;
    QWidget* m_window = nullptr;
    OVMenuWindowView* m_canvas = nullptr;
    QLabel* m_tips = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_addFrame = nullptr;
    QPushButton* m_scaleTo4x3 = nullptr;
    QPushButton* m_scaleTo16x9 = nullptr;
    QPushButton* m_templateBtn = nullptr;
    QPushButton* m_elementBtn = nullptr;
    QPushButton* m_addMusic = nullptr;
    ZKImageListView* m_templateList = nullptr;
    ZKScrollView* m_templateScrollView = nullptr;
    QComboBox* m_selectNewElement = nullptr;
    QComboBox* m_comboBox = nullptr;
    PallenorPopUpButtonCell* m_popUpSkin = nullptr;
    OVMenuMusicField* m_musicPath = nullptr;
    QDialog* m_musicPanel = nullptr;
    OVMenuSizeProc m_menuSizeProc = nullptr;
    int m_procnObject = 0;
    void* m_procObject = nullptr;
    int m_cacheIndex = -1;
    QImage m_cacheImage;
    int m_compositions = 0;
};
