#pragma once
// A vertical list of rows, each a small image, a title and a grey info line,
// shown in a scroll view that the list creates for itself (scrollView(): put
// that into the window, not the list). The row under the pointer gets a
// rounded outline, the clicked row a rounded fill; Up, Down, Home and End
// move the selection, Return and Space activate it. The recent-project list of the start-up window.
//
// Geometry is kept in the old lower-left convention (rows numbered from 0 at
// the top) in the pure functions of LVInforListLayout, and flipped once for
// painting and for mouse positions. The list never resizes while painting: it
// notices a changed row count or visible area and relayouts on the next pass
// of the event loop (coalesced). Main thread only.
#include <OVCoreLib/OVGeometry.h>
#include <OVUI/OVUIFont.h>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class LVInforListView;
class QScrollArea;

// Rows, texts and images. Every member is asked several times per paint, so
// answers must be cheap and stay the same during one paint. nullopt / a null
// image is the old nil: that part of the row is absent.
class LVInforListView_DataSource {
public:
    virtual ~LVInforListView_DataSource() = default;
    virtual std::optional<QString> LVInforListView_DataSource_getItemInforByIndex(int64_t index,
                                                                                  LVInforListView* view) = 0;
    virtual std::optional<QString> LVInforListView_DataSource_getItemTitleByIndex(int64_t index,
                                                                                  LVInforListView* view) = 0;
    virtual QImage LVInforListView_DataSource_getItemImageByIndex(int64_t index, LVInforListView* view) = 0;
    // 0 or less: no rows.
    virtual int64_t LVInforListView_DataSource_getCount(LVInforListView* view) = 0;
};

// Clicks, double clicks and Return. Optional: nullopt is "does not respond".
class LVInforListView_Delegate {
public:
    virtual ~LVInforListView_Delegate() = default;
    // Mouse-up after a press on a row, with the selected row; true repaints the list.
    virtual std::optional<bool> LVInforListView_Delegate_clickItem(int64_t, LVInforListView*) { return std::nullopt; }
    // Return on the selected row; the answer is not used.
    virtual std::optional<bool> LVInforListView_Delegate_enterKeyDownItem(int64_t, LVInforListView*)
    {
        return std::nullopt;
    }
    // Second press of a double click on a row; the answer is not used.
    virtual std::optional<bool> LVInforListView_Delegate_doubleClickItem(int64_t, LVInforListView*)
    {
        return std::nullopt;
    }
};

// Pure geometry of the list, lower-left origin. Hb and W are the list's size.
struct LVInforListLayout {
    double itemHeight = 35;          // h
    double itemVerticalSpace = 8;    // g
    double borderVerticalSpace = 5;  // V, top and bottom
    double borderHorizonSpace = 0;   // H, left
    double showImageHeight = 17;     // S

    COVRectEx rowRect(int64_t index, double W, double Hb) const;
    // 2V + n·h + (n−1)·g
    double contentHeight(int64_t count) const;
    // Row under (px, py), or −1: margins, gaps and space below the rows hit nothing.
    int64_t indexForPoint(double px, double py, double Hb, int64_t count) const;
    COVRectEx imageBox(const COVRectEx& row) const;
    COVRectEx titleRect(const COVRectEx& row, bool hasImage, bool hasInfo) const;
    COVRectEx infoRect(const COVRectEx& row, bool hasImage, bool hasTitle) const;
};

class LVInforListView : public QWidget {
    Q_OBJECT
public:
    // The list is placed inside its own scroll view at once; parent becomes the
    // scroll view's parent. Deleting scrollView() deletes the list.
    explicit LVInforListView(QWidget* parent = nullptr);
    ~LVInforListView() override;

    QScrollArea* scrollView() const { return m_scrollView; }

    // Not owned; must outlive the list or be cleared first.
    void setDataSource(LVInforListView_DataSource* dataSource);
    void setDelegate(LVInforListView_Delegate* delegate);
    LVInforListView_DataSource* dataSource() const { return m_dataSource; }
    LVInforListView_Delegate* delegate() const { return m_delegate; }

    // nil clears (no background / black titles); no repaint of their own.
    void setBackGroundColor(const QColor& colour);
    void setTitleColor(const QColor& colour);
    // Old border types: 0 none, 1 line, 2 bezel, 3 groove.
    void setBorderType(int borderType);

    // Scrolls so that the first row is at the top.
    void moveScrollToHead();

    // Row under a point in the list's own (Qt) coordinates, or −1.
    int64_t getIndexForPoint(const QPointF& qtPoint) const;
    // Where row index's title and info line show: the box of the drawn text in
    // the list's own (Qt) coordinates; empty when the row has none.
    QRectF titleTextRect(int64_t index) const;
    QRectF infoTextRect(int64_t index) const;

    // Asks for a relayout to the current row count on the next event-loop pass.
    void setNeedsLayout();
    // Relayouts now (the deferred step itself; tests and clients may call it).
    void layoutToContent();

    int64_t hoverIndex() const { return m_drawBorderItemIndex; }
    int64_t selectedIndex() const { return m_drawBackgroundItemIndex; }
    const LVInforListLayout& layoutMetrics() const { return m_layout; }
    QColor hoverColor() const { return m_itemBorderColor; }
    QColor selectionColor() const { return m_itemDownColor; }

    // The text cut: text, when it fits in width, otherwise its longest start
    // followed by "..." that fits; in a width narrower than "..." the dots
    // themselves are cut. measure gives a text's width.
    template <class Measure>
    static QString cutStringToWidth(const QString& text, double width, Measure measure);
    // Draws text left-aligned in rect (Qt coordinates), centred vertically by
    // the height of the uncut text, cut as above. Nothing for a null text.
    static void CenterDrawString(QPainter* painter, const std::optional<QString>& text, const QRectF& rect,
                                 const OVTextAttributes& attrs);
    // The fitting rule: the image scaled into box keeping its aspect ratio,
    // centred; nullopt for an image with no width or height.
    static std::optional<COVRectEx> fitImageRect(double imageWidth, double imageHeight, const COVRectEx& box);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mouseDown(QMouseEvent* event, int clickCount);
    // Selects a row from the keyboard and scrolls it into sight.
    void selectByKey(int64_t index);
    int64_t count() const;
    bool isReportable(int64_t index) const;
    QSize sizeForContent(bool* scrollerOn) const;
    void drawItem(QPainter& painter, int64_t index);
    // The text's colour, hue kept, moved until it reads on what the row shows behind it.
    QColor textColourOn(const QColor& colour, int64_t index) const;
    OVTextAttributes titleAttributes(int64_t index) const;
    OVTextAttributes infoAttributes(int64_t index) const;
    QRectF titleRectOf(int64_t index, bool hasImage, bool hasInfo) const;
    QRectF infoRectOf(int64_t index, bool hasImage, bool hasTitle) const;
    QRectF textRectOf(int64_t index, bool info) const;
    // The box a text takes once CenterDrawString has cut and centred it in rect.
    static QRectF shownTextRect(const QString& text, const QRectF& rect, const OVTextAttributes& attrs);

    QScrollArea* m_scrollView = nullptr;
    QColor m_backgroundColor;
    QColor m_itemBorderColor;
    QColor m_itemDownColor;
    QColor m_titleColor;
    LVInforListLayout m_layout;
    LVInforListView_DataSource* m_dataSource = nullptr;
    LVInforListView_Delegate* m_delegate = nullptr;
    int64_t m_drawBorderItemIndex = -1;
    int64_t m_drawBackgroundItemIndex = -1;
    bool m_layoutPending = false;
    bool m_pressedOnRow = false; // the last press landed on a row
};

template <class Measure>
QString LVInforListView::cutStringToWidth(const QString& text, double width, Measure measure)
{
    if (measure(text) <= width)
        return text;
    QString suffix = QStringLiteral("...");
    QString base = text;
    if (measure(suffix) > width) {
        suffix.clear();
        base = QStringLiteral("...");
    }
    for (qsizetype k = 1; k <= base.size(); ++k) {
        // Never split a surrogate pair.
        if (k < base.size() && base.at(k - 1).isHighSurrogate())
            continue;
        if (measure(base.left(k) + suffix) > width) {
            qsizetype keep = k - 1;
            if (keep > 0 && base.at(keep - 1).isHighSurrogate())
                --keep;
            return base.left(keep) + suffix;
        }
    }
    return base + suffix;
}
