#pragma once
// A grid of thumbnails with a name line under each: items run left to right
// and wrap into rows that fill the view's width; inside a scroll view the
// view grows in height to hold all rows. One item can be selected; an item
// can be dragged out (and removed by dropping it outside the window); drops
// on the view go to the delegate with the item under them.
//
// A drag out carries its own data (the type and bytes the delegate gives) and
// starts only once the pointer has moved the platform's drag distance; the
// clipboard is never touched. Geometry is in the old lower-left convention
// (LVImageListLayout). Main thread only.
#include <OVCoreLib/OVGeometry.h>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <optional>

class LVImageListView;
class QMimeData;
class QMouseEvent;

// Asked whenever the view lays out or draws; all three are required.
class LVImageListDataSource {
public:
    virtual ~LVImageListDataSource() = default;
    virtual int64_t numberOfItemsInImageListView(LVImageListView* view) = 0;
    virtual QImage imageListViewThumbnailForItem(LVImageListView* view, int64_t index) = 0;
    // A null name: no name line, the thumbnail takes the whole box.
    virtual QString imageListViewNameForItem(LVImageListView* view, int64_t index) = 0;
};

class ZKImageListDelegate {
public:
    virtual ~ZKImageListDelegate() = default;
    // code 0: a single left click on an item; 1: a right click on an item.
    virtual void recveImageListViewMessage(int code, int64_t index, QMouseEvent* event, LVImageListView* view) = 0;
    // Optional (nullopt: does not respond).
    virtual std::optional<QString> dragDataTypeInImageListView(LVImageListView*, int64_t) { return std::nullopt; }
    virtual std::optional<QByteArray> dragDataDataInImageListView(LVImageListView*, int64_t) { return std::nullopt; }
    virtual std::optional<bool> DragRemoveItemImageListView(LVImageListView*, int64_t) { return std::nullopt; }
    // index: the item under the drop, -1 over empty space.
    virtual std::optional<bool> InsertItemInImageListView(LVImageListView*, int64_t, const QMimeData*)
    {
        return std::nullopt;
    }
};

// Pure layout of the grid, lower-left, in a view of frame width W and height H.
struct LVImageListLayout {
    double horizonSpace = 5, verticalSpace = 8;
    double boxW = 150, boxH = 120;
    double border = 6, topAndBottom = 20, leftAndRight = 10;
    static constexpr double kNameHeight = 15;

    double cellWidth() const { return horizonSpace + 2 * border + boxW; }
    double cellHeight() const { return verticalSpace + 2 * border + boxH; }
    int64_t columns(double W) const;
    double neededHeight(int64_t count, double W) const;
    COVRectEx pictureBox(int64_t index, double W, double H) const;
    // The first item whose box holds the point, edges included; -1 for none.
    int64_t itemAt(const COVPointEx& p, int64_t count, double W, double H) const;
    // The thumbnail's rectangle in a picture box.
    static COVRectEx thumbnailRect(const COVRectEx& box, bool hasName, bool keepProportions, double thumbW,
                                   double thumbH);
};

class LVImageListView : public QWidget {
    Q_OBJECT
public:
    explicit LVImageListView(QWidget* parent = nullptr);
    ~LVImageListView() override;

    void setDefaultData();

    // Not owned.
    void setDataSource(LVImageListDataSource* dataSource);
    LVImageListDataSource* getDataSource() const { return m_dataSource; }
    void setDelete(ZKImageListDelegate* delegate) { m_delegate = delegate; }
    ZKImageListDelegate* getDelegate() const { return m_delegate; }

    void setSelect(int64_t index);
    int64_t getSelect() const { return m_testSelect; }
    void setImageListKind(int) {}
    int getImageListKind() const { return m_listKind; }
    bool setMaxColumNum(int64_t n)
    {
        m_maxColumnNum = n;
        return true;
    }
    bool setMaxRowNum(int64_t) { return false; }

    void setDrawItemSize(const QSizeF& size);
    QSizeF getDrawItemSize() const { return QSizeF(m_layout.boxW, m_layout.boxH); }
    void setItemBorderWidth(int64_t w) { m_layout.border = double(w); }
    int64_t getItemBorderWidth() const { return int64_t(m_layout.border); }
    void setItemHorizonSpace(int64_t s) { m_layout.horizonSpace = double(s); }
    int64_t getItemHorizonSpace() const { return int64_t(m_layout.horizonSpace); }
    void setItemverticalSpace(int64_t s) { m_layout.verticalSpace = double(s); }
    int64_t getItemverticalSpace() const { return int64_t(m_layout.verticalSpace); }
    void setCanDrag(bool can) { m_bCanDrag = can; }
    bool getCanDrag() const { return m_bCanDrag; }
    void setCanDragRemove(bool can) { m_bCanDragDelete = can; }
    void setCanStrecth(bool can) { m_bCanStrecth = can; }
    void setBackgroundColor(const QColor& colour) { m_backgroundColor = colour; }
    const LVImageListLayout& layoutMetrics() const { return m_layout; }

    int64_t canSetColumnNum() const { return m_layout.columns(width()); }
    int64_t canSetRowNum() const { return 0; }
    QSizeF getShouldShowSize() const;
    // Item under a point in the view's (Qt) coordinates, or -1.
    int64_t itemIndexFromPoint(const QPointF& qtPoint) const;
    COVRectEx pointToItemIndex(int64_t index) const;
    COVRectEx getDragImageRect(int64_t index) const;
    // Sizes the view to its clip view and content (inside a scroll view).
    void resetViewFrame();

    // The name as drawn in a box of width boxW: the whole name when it fits,
    // otherwise a head followed by "..." (never reaching before its start,
    // however narrow the box). measure gives a text's width.
    template <class Measure>
    static QString cutName(const QString& name, double boxW, Measure measure);

    // What a drag of item index carries: the delegate's type with its data
    // (empty data when it gives a type only); null when it gives no type.
    QMimeData* makeDragData(int64_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs the platform drag and answers where it ended in global coordinates
    // and whether a target took it. Tests replace it.
    struct DragOutcome {
        QPoint globalEnd;
        bool taken = false;
    };
    virtual DragOutcome execDrag(QMimeData* data, const QImage& image, const QPoint& hotSpot);

public:
    // The drop step, public so tests can drive it: the delegate's answer.
    bool performDragOperation(const QMimeData* mime, const QPointF& qtPoint);
    // The end of a drag out that began on the selected item.
    void draggedImageEndedAt(const QPoint& globalEnd, bool taken);

private:
    int64_t count() const;
    void drawItem(QPainter& painter, int64_t index, const COVRectEx& box);
    void startDragOut(int64_t index);
    void setNeedsLayout();

    LVImageListDataSource* m_dataSource = nullptr;
    ZKImageListDelegate* m_delegate = nullptr;
    int m_listKind = 1;
    LVImageListLayout m_layout;
    int64_t m_maxColumnNum = -100;
    int64_t m_maxRowNum = -100;
    int64_t m_testSelect = -1;
    bool m_bCanDrag = false;
    bool m_bCanStrecth = false;
    bool m_bCanDragDelete = false;
    QColor m_backgroundColor;
    QPointF m_pressPos;
    int64_t m_pressItem = -1;
    bool m_dragging = false;
    bool m_layoutPending = false;
    bool m_watchingClip = false;
};

template <class Measure>
QString LVImageListView::cutName(const QString& name, double boxW, Measure measure)
{
    const double width = measure(name);
    if (width <= boxW)
        return name;
    const QString dots = QStringLiteral("...");
    const double need = measure(dots) + (width - boxW);
    // Ever longer tails from the end, but never past the first character:
    // when no tail is long enough the whole name goes.
    qsizetype cut = 0;
    for (qsizetype start = name.size() - 1; start >= 0; --start) {
        if (start > 0 && name.at(start).isLowSurrogate() && name.at(start - 1).isHighSurrogate())
            continue; // never split a surrogate pair
        if (measure(name.mid(start)) + 1 >= need) {
            cut = start;
            break;
        }
    }
    return name.left(cut) + dots;
}
