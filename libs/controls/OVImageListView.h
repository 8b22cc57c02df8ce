#pragma once
// OVImageListView: the thumbnail grid shared by the explorer's media grid, the
// thumbnail chooser and the photo editor's effect list. Items are a picture
// with an optional title underneath, laid out in rows (list type 1, scrolling
// vertically) or columns (other types, scrolling sideways) inside a scroll
// view that the control creates for itself: put getScrollView() into the
// window, not the control.
//
// The control keeps no selection: it asks its delegate item by item while
// drawing and reports every click, key, band and drag to it as a request.
// Geometry lives in OVImageListLayout (lower-left coordinates); this class
// flips once for painting and for event positions.
//
// Drags: a drag out carries the delegate's data in-process only (resource
// drags as OVDragResourceData) and never touches the clipboard. Drops of
// custom types are taken only from drags made in this process; file drops are
// taken by extension. Qt gives a drag source no move callbacks, so the moves
// and the end of a drag out are the plain methods draggedImageMovedTo and
// draggedImageEndedAt, fed by the control's own drag events and after the drag.
//
// Main thread only. The data source and the delegate are not owned.
#include "OVImageListLayout.h"
#include "WidgettaExport.h"

#include <OVUI/LVInlineEditField.h>
#include <OVUI/OVUIFont.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class OVImageListView;
class OVImageListScrollView;
class OVTimer;
class QDrag;
class QMimeData;

// Items, pictures and titles. The two required members are asked on every
// layout, draw and hit test; answers must be cheap. A null image or nullopt
// title is "nil": nothing is drawn for it.
class WIDGETTA_EXPORT OVImageListView_DataSource {
public:
    virtual ~OVImageListView_DataSource() = default;
    virtual int64_t OVILV_DataSource_SourceCount(OVImageListView* view) = 0;
    virtual QImage OVILV_DataSource_SourceImageAtIndex(int64_t index, OVImageListView* view) = 0;
    virtual std::optional<QString> OVILV_DataSource_SourceTitleAtIndex(int64_t, OVImageListView*)
    {
        return std::nullopt;
    }
    virtual std::optional<QString> OVILV_DataSource_SourceToolTipsAtIndex(int64_t, OVImageListView*)
    {
        return std::nullopt;
    }
};

// The owner of the selection and of every change. All members are optional:
// nullopt is "does not respond". A true answer to a request means it was
// carried out and the control redraws.
class WIDGETTA_EXPORT OVImageListView_Delegate {
public:
    virtual ~OVImageListView_Delegate() = default;
    virtual std::optional<bool> OVILV_Delegate_IsSelectItem(int64_t, OVImageListView*) { return std::nullopt; }
    virtual std::optional<bool> OVILV_Delegate_SingleSelectItem(int64_t, OVImageListView*) { return std::nullopt; }
    virtual std::optional<bool> OVILV_Delegate_AddSelectItem(int64_t, OVImageListView*) { return std::nullopt; }
    // Smaller index first.
    virtual std::optional<bool> OVILV_Delegate_SelectRangeItem(int64_t, int64_t, OVImageListView*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVILV_Delegate_SelectAllItem(OVImageListView*) { return std::nullopt; }
    // Items whose boxes meet the band, ascending, possibly none; answer not used.
    virtual std::optional<bool> OVILV_Delegate_SelectRegion(const QList<int64_t>&, OVImageListView*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVILV_Delegate_ClickBlank(OVImageListView*) { return std::nullopt; }
    virtual std::optional<bool> OVILV_Delegate_DoubleClick(int64_t, OVImageListView*) { return std::nullopt; }
    // Signed step: -1, +1, -n or +n.
    virtual std::optional<bool> OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t, OVImageListView*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVILV_Delegate_DeleteKeyDown(OVImageListView*) { return std::nullopt; }
    virtual std::optional<bool> OVILV_Delegate_WillEditItemTitle(int64_t, OVImageListView*) { return std::nullopt; }
    // false keeps the title field open for the same item.
    virtual std::optional<bool> OVILV_Delegate_EditedItemTitle(int64_t, const QString&, OVImageListView*)
    {
        return std::nullopt;
    }
    // Asked at every drag event; false: no drag out and no band for that event.
    virtual std::optional<bool> OVILV_Delegate_WillDragOut(OVImageListView*) { return std::nullopt; }
    // Type names of a drag out, and each one's data. Data for one of the three
    // resource drag types (OVDragResourceData.h) is a QList<OVDraggedResource>;
    // other data should be a QByteArray.
    virtual std::optional<QStringList> OVILV_Delegate_GetDragOutCostomType(OVImageListView*) { return std::nullopt; }
    virtual std::optional<QVariant> OVILV_Delegate_GetDragOutCostomData(const QString&, OVImageListView*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVILV_Delegate_DragOutToChangePosition(int64_t, OVImageListView*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVILV_Delegate_DragOutToRemove(OVImageListView*) { return std::nullopt; }
    virtual std::optional<bool> OVILV_Delegate_EndDragOut(OVImageListView*) { return std::nullopt; }
    // Without it no drop is ever accepted.
    virtual std::optional<bool> OVILV_Delegate_WillDragIn(OVImageListView*) { return std::nullopt; }
    // Verdict on a file drop: 1 accept, -1 refuse, other values let the
    // accepted extensions decide. Custom data and type are always empty here.
    virtual std::optional<int64_t> OVILV_Delegate_WillDragInDragType(int64_t, int, const QStringList&,
                                                                     const QMimeData*, const QString&,
                                                                     OVImageListView*)
    {
        return std::nullopt;
    }
    // The drop: drag type 0 with every dropped file path, or 1 with the
    // in-process drag data (look resources up with OVDragResourceData::acceptable).
    virtual std::optional<bool> OVILV_Delegate_DragInEnd(int64_t, int, const QStringList&, const QMimeData*,
                                                         OVImageListView*)
    {
        return std::nullopt;
    }
};

class WIDGETTA_EXPORT OVImageListView : public QWidget {
    Q_OBJECT
public:
    // The control goes into its own scroll view at once, which takes the
    // control's place: parent becomes the scroll view's parent. Deleting the
    // scroll view deletes the control, and deleting the control deletes its
    // scroll view.
    explicit OVImageListView(QWidget* parent = nullptr);
    ~OVImageListView() override;

    void setDataSource(OVImageListView_DataSource* dataSource);
    void setDelegate(OVImageListView_Delegate* delegate);
    OVImageListView_DataSource* getDataSource() const { return m_dateSource; }
    OVImageListView_Delegate* getDelegate() const { return m_delegate; }

    QWidget* getScrollView() const;
    // Old border types: 0 none, 1 line, 2 bezel, 3 groove.
    void setListBorderType(uint64_t borderType);
    // Frame of the scroll view in its parent (Qt coordinates).
    void setImageListViewFrame(const QRect& frame);
    // Hides or shows the scroll view with the control.
    void setHidden(bool hidden);
    // Always the whole control, whatever the argument; also relayouts.
    void setNeedsDisplay(bool);

    void moveScrollToHead();
    // Show type 0 scrolls only when needed, 1 to the near edge, 2 to the far edge.
    void moveScrollToShowItem(int64_t index, int showType);

    void setListType(int type);
    int getListType() const { return m_layout.type; }
    void setHasTitle(bool hasTitle);
    bool getHasTitle() const { return m_layout.hasTitle; }
    void setShowImageSize(const COVSizeEx& size);
    COVSizeEx getShowImageSize() const { return m_layout.showImageSize; }
    COVSizeEx getItemShowSize() const { return m_layout.itemSize(); }
    void setItemVerticalSpace(double v) { m_layout.itemVerticalSpace = v; }
    void setItemHorizontalSpace(double v) { m_layout.itemHorizontalSpace = v; }
    void setBorderVerticalSpace(double v) { m_layout.borderVerticalSpace = v; }
    void setBorderHorizontalSpace(double v) { m_layout.borderHorizontalSpace = v; }
    void setItemBorderSpace(double v) { m_layout.itemBorderSpace = v; }
    void setItemStringHeigth(double v) { m_layout.itemStringHeight = v; }
    void setDrawImageMode(int mode) { m_drawImageMode = mode; }
    int getDrawImageMode() const { return m_drawImageMode; }

    // nil is ignored: these keep the colour they hold.
    void setBackgroundColor(const QColor& colour);
    void setTitColor(const QColor& colour);
    void setDrawDefaultColor(const QColor& colour);
    // nil clears.
    void setItemBkColor(const QColor& colour) { m_itemBkColor = colour; }
    void setSelectColor(const QColor& colour) { m_selectColor = colour; }
    void setTitleColorForSelect(const QColor& colour) { m_itemSelectTitleColor = colour; }
    void setRegionColor(const QColor& colour) { m_regionColor = colour; }
    void setRegionBorderColor(const QColor& colour) { m_regionBorderColor = colour; }
    void setInsertColor(const QColor& colour) { m_insertColor = colour; }
    QColor getInsertColor() const { return m_insertColor; }
    int getInsertLineType() const { return m_insertLineType; }
    void setisDrawDefaultColor(bool on) { m_isDrawDefaultItemColor = on; }
    // Both scrollers' slot and the scroll view's background.
    void setScrollerColor(const QColor& colour);
    // Negative values are stored as their absolute value.
    void setInsertWidth(double w);
    void setRegionBorderWidth(double w);
    void setScrollVelocity(double v);
    void setScrollMoveEventWidth(double w);
    void setInsertStyle(int style) { m_insetLineStyle = style; }
    void setClickAndDoubleClickSpaceTime(int64_t ms);
    int64_t getClickAndDoubleClickSpaceTime() const { return m_clickAndDoubleClickSpaceTime; }
    void setCanRegion(bool on) { m_canRegion = on; }
    void setAcceptKeyBoradForDirectionToMoveSelect(bool on) { m_acceptKeyBoardForDirection = on; }

    // Geometry, in the control's lower-left coordinates.
    int64_t getOneUnitItemCount() const;
    int64_t getUnitCountByItemCount(int64_t count) const;
    COVPointEx getItemPoint(int64_t index) const;
    COVRectEx getItemRect(int64_t index) const;
    int64_t getItemIndexByPoint(const COVPointEx& p) const;
    COVRectEx getItemTitleEditRect(int64_t index) const;
    int64_t getItemIndexForClickTitle(const COVPointEx& p) const;
    COVSizeEx getZoomImageSize(const QImage& picture) const;
    COVRectEx getZoomImageRect(const QImage& picture, int64_t index) const;
    double getStandLength() const;
    COVRectEx getCurShowRect() const;
    int itemIsShow(int64_t index) const;
    // A Qt position in the control as a lower-left point.
    COVPointEx toListPoint(const QPointF& qtPoint) const;
    // The layout as of now (settings, visible and document sizes, count).
    OVImageListLayout currentLayout() const;

    // Title editing.
    void setCanEditTitle(bool on) { m_canEditTile = on; }
    bool getCanEditTitle() const { return m_canEditTile; }
    bool showEdit(bool show);
    void endEdit() { showEdit(false); }
    // Closes the field without reporting a new title (Escape).
    void cancelEdit();
    int64_t editItemIndex() const { return m_editItemIndex; }
    LVInlineEditField* titleField() const { return m_edit; }

    // Drag out and drop.
    void setIsDragOutToRemove(bool on) { m_isDragOutToRemove = on; }
    bool getIsDragOutToRemove() const { return m_isDragOutToRemove; }
    void setIsDragOutToChangePostion(bool on) { m_isDragOutToChangePosition = on; }
    bool getIsDragOutToChangePostion() const { return m_isDragOutToChangePosition; }
    // Keep area in global (screen) coordinates; a negative width means the window's frame.
    void setDragOutRemoveRect(const QRect& screenRect) { m_dragOutRemoveRect = screenRect; }
    QRect dragOutKeepArea() const;
    void setDragInShowInsertLine(bool on) { m_isDragInShowInsertLine = on; }
    // dragType 0: file extensions; other values: custom drag type names.
    void addSupportDragInTypes(const QStringList& types, int dragType);
    void addSupportDragInType(const QString& type, int dragType);
    void clearSupportDragInType();
    QStringList supportedDragInFileTypes() const { return m_supportDragInFilesType; }
    QStringList supportedDragInCustomTypes() const { return m_supportDragInCustomType; }
    // Insertion index for a Qt position in the control; -1 outside the visible area.
    int64_t getInsetIndexAtPoint(const QPointF& qtPoint) const;
    int64_t insertIndex() const { return m_insetIndex; }

    // Drop destination, driven by Qt's drag events (tests call them directly).
    // 0 none, 1 copy.
    int draggingUpdated(const QMimeData* mime, const QPointF& qtPoint);
    bool performDragOperation(const QMimeData* mime);

    // Drag source. beginDragOut runs the start of a drag out over an item and
    // answers the drag data and picture, or null when no drag goes on.
    struct DragOut {
        std::unique_ptr<QMimeData> mime; // null: a drag without data
        QImage picture;
        QPointF hotSpot;
    };
    std::optional<DragOut> beginDragOut(int64_t index);
    // A move of the dragged picture: mouse position in global coordinates.
    void draggedImageMovedTo(const QPoint& globalMouse);
    // The end of a drag out, the mouse where it was released.
    void draggedImageEndedAt(const QPoint& globalMouse);
    bool isDraggingOut() const { return m_dragOutActive; }

    // Band and scrolling while dragging, for a lower-left point in the control.
    void pointNeedMoveScroll(const COVPointEx& p);
    void moveScroll(double distance, int type);
    void needShowPoint(const COVPointEx& p);
    bool isRegionDragging() const { return m_regionDragMark; }
    COVRectEx regionRect() const { return m_regionRect; }

    // Anchor of range selection; -1 none.
    int64_t selectionAnchor() const { return m_startSelect; }
    bool clickTimerPending() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Runs a prepared drag; the answer is the drop action. Tests replace it.
    virtual Qt::DropAction execDrag(QDrag* drag);
    // The mouse position in global coordinates at the end of a drag.
    virtual QPoint currentGlobalMousePosition() const;

private:
    void mouseDown(QMouseEvent* event, int clickCount);
    void notificationSelect(int64_t index);
    void handleTimer();
    bool directionKey(char32_t key);
    void notificationRegionItem();
    void relayout();
    void setNeedsLayout();
    int64_t count() const;
    bool isSelected(int64_t index) const;
    bool drawItems(QPainter& painter);
    void drawItem(QPainter& painter, int64_t index);
    void drawItemTitle(QPainter& painter, int64_t index, const COVPointEx& origin);
    void drawInsertLine(QPainter& painter, int64_t index);
    void drawRegion(QPainter& painter);
    void setScrollOrigin(const COVPointEx& origin);
    COVPointEx scrollOrigin() const;
    bool matchesCustomType(const QMimeData* mime, QString* matched = nullptr) const;
    static QStringList filePaths(const QMimeData* mime);
    void startDragFromEvent(int64_t index, const QPointF& mouse);

    QPointer<OVImageListScrollView> m_scrollView;
    OVImageListView_DataSource* m_dateSource = nullptr;
    OVImageListView_Delegate* m_delegate = nullptr;
    OVImageListLayout m_layout;
    OVTextAttributes m_titleFont;
    int64_t m_insetIndex = -1;
    int m_insertLineType = 1;
    bool m_acceptKeyBoardForDirection = false;
    int64_t m_willSelect = -1;
    OVTimer* m_time = nullptr;
    bool m_canEditTile = false;
    int64_t m_editItemIndex = -1;
    LVInlineEditField* m_edit = nullptr;
    QColor m_backgroudColor;
    QColor m_itemBkColor;
    QColor m_selectColor;
    QColor m_insertColor;
    int64_t m_startSelect = -1;
    QStringList m_supportDragInFilesType;
    QStringList m_supportDragInCustomType;
    bool m_isDragInShowInsertLine = true;
    bool m_isDragOutToRemove = false;
    bool m_isDragOutToChangePosition = false;
    QRect m_dragOutRemoveRect{0, 0, -1, -1};
    int m_drawImageMode = 2;
    double m_scrollVelocity = 15;
    double m_scrollMoveEventWidth = 10;
    bool m_isDoubleClick = false;
    bool m_needMarkDoubleClick = false;
    int64_t m_clickAndDoubleClickSpaceTime = 250;
    bool m_mouseDownMark = false;
    bool m_canRegion = false;
    COVRectEx m_regionRect{0, 0, 100, 100};
    bool m_regionDragMark = false;
    COVPointEx m_regionStartPoint{0, 0};
    QColor m_regionColor;
    QColor m_regionBorderColor;
    double m_regionBorderWidth = 2;
    double m_insertLineWidth = 5;
    int m_insetLineStyle = 1;
    QColor m_scrollerColor;
    bool m_downMark = false;
    QColor m_defaultColor;
    bool m_isDrawDefaultItemColor = false;
    QColor m_itemSelectTitleColor;
    QColor m_titleColor;
    unsigned m_modifierFlags = 0; // of the event being handled
    bool m_layoutPending = false;
    bool m_dragOutActive = false;
    bool m_dropAccepted = false; // the last drop update answered copy
};
