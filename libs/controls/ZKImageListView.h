#pragma once
// ZKImageListView: the template thumbnail list of the DVD menu designer. A
// grid (scroll kind 1, growing downward) or a single row (scroll kind 0) of
// thumbnails with a name under each, drawn from a data source. Unlike the
// thumbnail grid it keeps its own selection, and tells its target through an
// action whose argument is a ZKImageListViewMsg.
//
// Put it into a QScrollArea (a ZKScrollView, or any other): it sizes itself to
// the scroll area's content area (its parent) and scrolls the selection into
// view. Geometry lives in ZKImageListLayout (lower-left coordinates).
//
// Drag and drop: an item dragged within the list is reordered through the
// data source; dragged out of the list's keep area it is handed to the data
// source as removed. Drops from other lists of this process go to the data
// source; drags from other programs are refused. The clipboard is never used.
// Qt gives a drag source no move callbacks: the moves and the end of a drag
// are the plain methods draggedImageMovedTo and draggedImageEndedAt.
//
// Main thread only. The data source and the target are not owned.
#include "WidgettaExport.h"
#include "ZKImageListLayout.h"

#include <OVUI/OVTargetAction.h>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QAbstractScrollArea;
class QDrag;
class QKeyEvent;
class QMimeData;
class ZKImageListView;

// The argument of the list's action: 1 a single click or an arrow key, 2 a
// double click (3 before either is known).
class WIDGETTA_EXPORT ZKImageListViewMsg : public QObject {
    Q_OBJECT
public:
    explicit ZKImageListViewMsg(QObject* parent = nullptr) : QObject(parent) {}
    int mouseClickType() const { return m_enClickType; }
    void setMouseClickType(int type) { m_enClickType = type; }

private:
    int m_enClickType = 3;
};

class WIDGETTA_EXPORT ZKImageListDataSource {
public:
    virtual ~ZKImageListDataSource() = default;
    virtual int64_t numberOfItemsInImageListView(ZKImageListView* list) = 0;
    // A null image draws the bundle picture "DefaultShowIMG".
    virtual QImage imageListView_thumbnailForItem(ZKImageListView* list, int64_t index) = 0;
    // nullopt: no name.
    virtual std::optional<QString> imageListView_nameForItem(ZKImageListView* list, int64_t index) = 0;
    // Lines of the item's tool tip; nullopt: none.
    virtual std::optional<QStringList> imageListView_descriptionForItem(ZKImageListView*, int64_t)
    {
        return std::nullopt;
    }
    // Move item from so that it ends at index to; the answer is not used.
    // Answer true from implementsDragIndex() when implemented: that also
    // turns on the insert marks of the vertical grid.
    virtual std::optional<bool> imageListView_dragIndex_dropIndex(ZKImageListView*, int64_t, int64_t)
    {
        return std::nullopt;
    }
    virtual bool implementsDragIndex() const { return false; }
    // With drag data and operation 1: items dropped from elsewhere go in at
    // index. With no data and operation 0: the item at index was dragged out.
    // Answer true from implementsAcceptDrop() when implemented: without it
    // nothing can be dragged, and Command-A needs setCanSelectAll.
    virtual std::optional<bool> imageListView_acceptDrop(ZKImageListView*, const QMimeData*, int64_t, int)
    {
        return std::nullopt;
    }
    virtual bool implementsAcceptDrop() const { return false; }
};

class WIDGETTA_EXPORT ZKImageListView : public QWidget {
    Q_OBJECT
public:
    explicit ZKImageListView(QWidget* parent = nullptr);
    ~ZKImageListView() override;

    void setDataSource(ZKImageListDataSource* dataSource);
    ZKImageListDataSource* dataSource() const { return m_dataSource; }
    // The action gets a ZKImageListViewMsg. With a target set, nothing is
    // sent once the target is gone.
    void setTarget(QObject* target) { m_target = target; m_hasTarget = target != nullptr; }
    void setAction(OVAction action) { m_action = std::move(action); }
    // Performed with the key event on every key press.
    void setKeyDownAction(std::function<void(QKeyEvent*)> action) { m_keyDownAction = std::move(action); }

    void setSupportScrollKind(int kind);
    int supportScrollKind() const { return m_scrollKind; }
    // The item cell; only its size matters.
    void setDrawAreaRect(const COVRectEx& rect);
    COVRectEx drawAreaRect() const { return m_drawAreaRect; }
    void setdrawImageRect(const COVRectEx& rect) { m_drawImageRect = rect; }
    void setdrawStringRect(const COVRectEx& rect) { m_drawStringRect = rect; }
    // Where the last thumbnail was drawn.
    COVRectEx drawImageRect() const { return m_drawImageRect; }
    void setEnableDrag(bool on) { m_bCanDrag = on; }
    void setEnableDrop(bool on) { m_bCanDrop = on; }
    void setDrawBackground(bool on) { m_bNeedDrawBackground = on; }
    void setCanSelectAll(bool on) { m_canSelectAll = on; }
    // Kept, never drawn.
    void setBackgroundIMG(const QImage& image) { m_backgroundImage = image; }
    void setSelectBckgroundIMG(const QImage& image) { m_selectBackgroundImage = image; }
    void setStringColor(const QColor& colour) { m_stringColor = colour; }
    // Fill of the thumbnail areas; nil: black.
    void setBackgroundColor(const QColor& colour) { m_backgroundColor = colour; }
    // nil clears: the list background, the names and the selection fall back to their defaults.
    void setBackColor(const QColor& colour) { m_backColor = colour; }
    void setTitleColor(const QColor& colour) { m_titleColor = colour; }
    void setSelectColor(const QColor& colour) { m_SelectColor = colour; }

    bool isSelectAll() const { return m_isSelectAll; }
    // The selection, -1 for none; a stored index that names no item answers -1.
    int64_t getSelectedIndex() const;
    // Stores the index (without a range check) and scrolls it into view.
    void setSelectedItem(int64_t index);
    void refresh();
    // -2 stands for item 0.
    void moveSelectScroll(int64_t index);
    void enlargeImgSize();
    void reduceImgSize();

    // Geometry, in the list's lower-left coordinates.
    ZKImageListLayout currentLayout() const;
    int64_t drawCountsInListViewPerline() const { return currentLayout().columnsPerLine(); }
    int64_t drawRowsCounts(int64_t count) const { return currentLayout().rows(count); }
    double widthBetweenTwoDrawAreas() const { return currentLayout().gap(); }
    int64_t indexFromPoint(const COVPointEx& p) const { return currentLayout().indexFromPoint(p); }
    int64_t indexFromPointForInsert(const COVPointEx& p) const { return currentLayout().indexFromPointForInsert(p); }
    COVSizeEx getDraggedImageSize(const QImage& image) const;
    COVPointEx toListPoint(const QPointF& qtPoint) const;
    QPointF toQtPoint(const COVPointEx& p) const;
    // Sizes the list to its scroll area's content area now.
    void resetViewFrame();
    int64_t insertIndex() const { return m_insertIndex; }

    // Drop destination (Qt's drag events call these; tests may too). A drag
    // that did not start in this process is refused: 0 none, 1 copy.
    int draggingUpdated(const QMimeData* mime, const QPointF& qtPoint, bool fromThisProcess);
    bool performDragOperation(const QMimeData* mime, bool fromThisProcess);

    // Drag source. The keep area is the list grown by 60 left and right and 70
    // above and below; positions are the mouse in the list's Qt coordinates.
    bool isInKeepArea(const QPointF& qtPoint) const;
    void draggedImageMovedTo(const QPointF& qtMouse);
    void draggedImageEndedAt(const QPointF& qtMouse);
    bool isDragging() const { return m_dragActive; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Runs a prepared drag; tests replace it.
    virtual Qt::DropAction execDrag(QDrag* drag);
    // The mouse at the end of a drag, in the list's Qt coordinates.
    virtual QPointF currentMousePosition() const;

private:
    void mouseDown(QMouseEvent* event, int clickCount);
    void directionKey(char32_t key);
    bool sendAction(ZKImageListViewMsg* message);
    int64_t count() const;
    bool wouldMove() const;
    void drawItem(QPainter& painter, const ZKImageListLayout& layout, int64_t index);
    void drawInsertMark(QPainter& painter, const ZKImageListLayout& layout, int64_t index);
    QAbstractScrollArea* scrollArea() const;
    COVRectEx visibleRect() const;
    void scrollToOrigin(const COVPointEx& origin);
    void autoScrollVertically(double step);
    void startDrag(int64_t index, const QPointF& mouse);
    QImage defaultImage() const;

    ZKImageListDataSource* m_dataSource = nullptr;
    QPointer<QObject> m_target;
    bool m_hasTarget = false;
    OVAction m_action;
    std::function<void(QKeyEvent*)> m_keyDownAction;
    COVRectEx m_drawAreaRect{0, 0, 40, 40};
    COVRectEx m_drawImageRect;
    COVRectEx m_drawStringRect{0, 0, 50, 15};
    int m_scrollKind = 0;
    int64_t m_selectedIndex = -1;
    int64_t m_insertIndex = -1;
    bool m_isSelectAll = false;
    bool m_canSelectAll = false;
    bool m_bCanDrag = true;
    bool m_bCanDrop = true;
    bool m_mark = false;
    bool m_bNeedDrawBackground = true;
    QColor m_backgroundColor;
    QColor m_backColor;
    QColor m_titleColor;
    QColor m_SelectColor;
    QColor m_stringColor;
    QImage m_backgroundImage;
    QImage m_selectBackgroundImage;
    bool m_pressed = false;    // a press that may still start a drag
    bool m_dragActive = false;
    COVPointEx m_dragImageOffset; // picture origin minus the mouse, lower-left
    bool m_layoutPending = false;
};

// A scroll area for a ZKImageListView: scrolls one way only, by the list's
// scroll kind, with the view kit's skinned scrollers.
class WIDGETTA_EXPORT ZKScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit ZKScrollView(QWidget* parent = nullptr);
    ~ZKScrollView() override;

    // 1 vertical, other values horizontal.
    void setSupportScrollKind(int kind);
    int supportScrollKind() const { return m_scrollKind; }
    // The new document takes the old one's geometry; the old one is deleted.
    void setDocumentView(QWidget* view);
    // Scrolls to the start of the document.
    void setScrollToHead();

private:
    int m_scrollKind = 0;
};
