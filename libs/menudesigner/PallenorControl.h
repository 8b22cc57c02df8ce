#pragma once
// The designer view's controller: holds the model, turns facade calls and
// button actions into model operations and keeps the page indicator, the
// navigation, add-frame and aspect buttons in step with the model's pages.
// Main thread only. The model belongs to the facade; the views to the widget
// tree the controller builds.
#include "OVMenuWindowView.h"
#include "PallenorModel.h"

#include <QImage>
#include <QObject>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;

class PALLENOR_EXPORT PallenorControl : public QObject, public OVMenuWindowViewDataSource {
    Q_OBJECT
public:
    explicit PallenorControl(std::shared_ptr<PallenorModel> model);
    ~PallenorControl() override;

    QWidget* dvdMenuView() const { return m_view; }
    QWidget* contentView() const { return m_view; }
    QWidget* window() const { return m_window; }
    OVMenuWindowView* dvdMenuWindowView() const { return m_canvas; }
    PallenorModel* dvdMenuModel() const { return m_model.get(); }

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
    void updateTips();
    void showTips();
    void resetTemplateControl();
    void menuNeedsReload();
    QString tipsText() const;

    // Aspect and norm.
    void setPixAspect(OVPixAspect aspect);
    OVPixAspect getPixAspect() const { return m_model->getPixAspect(); }
    void setNorm(OVNorm norm) { m_model->setNorm(norm); }
    OVNorm getNorm() const { return m_model->getNorm(); }

    // Menu size and the change flag (one flag per process).
    void setMenuSizeProc(OVMenuSizeProc proc, int nObject, void* pObject);
    bool menuDataChanged() const;
    void setMenuDataIsChanged(bool changed);

    // Button states, for tests and the layout: active means on and enabled.
    bool previousActive() const;
    bool nextActive() const;
    bool addFrameActive() const;
    bool scaleTo4x3Active() const;
    bool scaleTo16x9Active() const;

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

private:
    void buildView();
    void setActive(QPushButton* button, bool active);
    void setPairOfBtnState(OVPixAspect aspect);
    void updatePreAndNextBtnState();
    void callMenuSizeProc();
    void changeEditBgScale();

    std::shared_ptr<PallenorModel> m_model;
    QWidget* m_view = nullptr;
    QWidget* m_window = nullptr;
    OVMenuWindowView* m_canvas = nullptr;
    QLabel* m_tips = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_addFrame = nullptr;
    QPushButton* m_scaleTo4x3 = nullptr;
    QPushButton* m_scaleTo16x9 = nullptr;
    OVMenuSizeProc m_menuSizeProc = nullptr;
    int m_procnObject = 0;
    void* m_procObject = nullptr;
    int m_cacheIndex = -1;
    QImage m_cacheImage;
    int m_compositions = 0;
};
