#pragma once
// The menu canvas: the editing surface of the designer. It shows the current
// page at edit size (drawn by its data source, the controller), draws the
// selection marks, and lets the user select, move and remove the page's
// elements, and edit captions in place through the caption editor.
//
// The canvas works in lower-left view coordinates (y up); every paint and
// mouse position goes through the one flip of OVUIGeometry.h. Edits go
// straight into the model's page objects: the canvas holds no copy of a page.
// Main thread only.
#include "PallenorExport.h"
#include "OVMenuDesignerState.h"
#include "PallenorTextEditControl.h"

#include "OVCoreLib/COVFont.h"
#include "OVCoreLib/OVGeometry.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class COVList;
class COVMenuFrame;
class COVMenuTemplate;
class PallenorModel;
class QColor;
class QFont;
class QPainter;

// What the canvas asks of its controller. dvdMenuModel is required; the
// others are optional: void ones do nothing by default, and the page is drawn
// only by a data source that answers true from implementsDraw.
class PALLENOR_EXPORT OVMenuWindowViewDataSource {
public:
    virtual ~OVMenuWindowViewDataSource() = default;
    virtual PallenorModel* dvdMenuModel() const = 0;

    virtual bool implementsDraw() const { return false; }
    // Draws the current page for the selection except (the rectangle is the
    // dirty part in view coordinates; the whole page is drawn anyway).
    virtual void draw_except(QPainter*, const COVRectEx&, int) {}

    virtual void setMenuDataIsChanged(bool) {}
    virtual void updateTips() {}
    virtual void totalPageAdd() {}
    // Titles of the disc; the canvas removes frame positions only when there are some.
    virtual int getThumbnailCount() { return 0; }
    virtual void setAddFrameBtnState(bool) {}
    // The library list: kind (0 backgrounds, 1 buttons, 2 frames, 3 templates),
    // shown, its category pop-up's item, and the item shown selected.
    virtual void setSourceList(int) {}
    virtual void switchListView(int) {}
    virtual void setSelectedNewBtnWithNewItem(const QString&) {}
    virtual void setListViewSelectItem(int) {}
};

class PALLENOR_EXPORT OVMenuWindowView : public QWidget, public PallenorTextEditDelegate {
public:
    explicit OVMenuWindowView(QWidget* parent = nullptr);
    ~OVMenuWindowView() override;

    void setDataSource(OVMenuWindowViewDataSource* source) { m_dataSource = source; }
    OVMenuWindowViewDataSource* dataSource() const { return m_dataSource; }
    // Stored, never used (the controller passes itself and its tip update).
    void setTarget(QObject* target) { m_target = target; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // 0 to 9 a title frame, -1000 the page title, -1001 to -1003 the buttons, 1000 nothing.
    void setSelectedIndex(int index);
    int selectedIndex() const;
    void setIsFlicker(bool flicker);
    bool isFlicker() const;
    bool bottoming() const;
    void setBottoming(bool bottoming);
    void setDragStartPoint(COVPointEx p) { m_dragStartPoint = p; }
    COVPointEx dragStartPoint() const { return m_dragStartPoint; }

    // The selection value of the element at view point p.
    int indexOfTopMostShapeAtPoint(COVPointEx p) const;
    // Holds r inside bounds less a margin of 8 (moved only with change);
    // true when r was outside.
    static bool isOutsideOfthisRect(COVRectEx* r, const COVRectEx* bounds, bool change);
    // Frame index goes above every other frame of list.
    static void _setSerialNumberOfSelectedFrameToBiggest(int index, COVList* list);
    // View rectangles of the current page's elements (empty when there is none).
    COVRectEx frameViewRect(int index) const;
    COVRectEx buttonViewRect(int index) const;
    COVRectEx titleViewRect() const;
    COVRectEx captionViewRect(int index) const;

    // Caption editing (the caption editor's delegate).
    PallenorTextEditControl* menuTextEditControl() const { return m_textEdit.get(); }
    OVMenuTextEditView* editView() const { return m_editView; }
    QFontDialog* fontPanel() const { return m_fontPanel; }
    QColorDialog* colorPanel() const { return m_colorPanel; }
    bool respondsTo(PallenorTextEditMessage) const override { return true; }
    void textDidChange() override;
    void textFieldWillEdit() override {}
    void textFieldEndEdit() override;
    void fontSizeChanged() override;
    void showFontPanel() override;
    void fontColorChanged() override;
    void sizeAppliedToAll() override;
    void colorAppliedToAll() override;
    void appliedToAll() override;
    // The font panel's and the colour panel's choices.
    void changeFont(const QFont& font);
    void _selectedNewColor(const QColor& color);
    bool _mouseUnderText(COVPointEx p);
    bool _mouseUnderTitle(COVPointEx p);
    void _updateTextAttr();
    void _sizeAndNameAppliedToAll();
    void _colorAppliedToAll();
    void _fontNameAppliedToAll();
    void _showColorPanel();
    void _showSizePanel();
    void _InitTextEdit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PallenorModel* model() const;
    COVMenuTemplate* currentPage() const;
    COVRectEx backgroundRect() const;
    COVMenuFrame* frameAt(int index) const;
    COVPointEx viewPoint(const QMouseEvent* event) const;
    void press(QMouseEvent* event);
    // Hides the caption editor and closes the font and colour panels.
    void closeEditingPanels();
    void selectInLibrary(int selection);
    void drag(COVPointEx p);
    void deleteSelectedFramePosition();
    void _drawSelectedMark(QPainter& painter, const COVRectEx& r);
    void openCaptionEditor();
    // The caption an operation edits: the page title when title, else the frame
    // at index; false when that names nothing of the current page.
    bool editedCaption(bool title, int index, COVMenuFrame*& frame) const;
    // The edited caption's font: the page title's when title, else the frame's.
    COVFont captionFont(bool title, COVMenuFrame* frame) const;
    void storeCaptionFont(bool title, COVMenuFrame* frame, const COVFont& font);
    void markChanged();

    COVPointEx m_dragStartPoint;
    OVMenuWindowViewDataSource* m_dataSource = nullptr;
    OVMenuTextEditView* m_editView = nullptr; // the size panel
    QObject* m_target = nullptr;
    std::function<void()> m_action;
    std::unique_ptr<PallenorTextEditControl> m_textEdit;
    QPointer<QFontDialog> m_fontPanel;
    QPointer<QColorDialog> m_colorPanel;
};
