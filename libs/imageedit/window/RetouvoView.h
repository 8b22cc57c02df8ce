#pragma once
// The photo editor's canvas: the document of the window's scroll area. It
// owns no picture: it asks its delegate for the rendered picture, the scale
// and the visible size, lays itself out (relayout(): on the viewport's
// resizes and whenever the owner changes the picture or the scale, never
// while painting), fills itself black and draws the picture scaled and
// centred. Presses become clicks for the text tool and a crop rectangle for
// the crop tool, computed at each drag from the press point, the drag point
// and the rectangle a move started from, and reported in picture pixels.
// Geometry is in lower-left canvas coordinates (RetouvoViewLayout).
// Main thread only.
#include "RetouvoExport.h"
#include "RetouvoViewLayout.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

class QLineEdit;

class RetouvoViewDelegate {
public:
    virtual ~RetouvoViewDelegate() = default;
    // Its size is the picture's size in pixels.
    virtual QImage getDrawImage() = 0;
    // Canvas points per picture pixel.
    virtual double getImageScaling() = 0;
    // Only the size is used: the visible size of the scroll area now.
    virtual COVRectEx getScrollViewRect() = 0;
    virtual void setHasHorizontalScroll(bool on) = 0;
    virtual void setHasVerticalScroll(bool on) = 0;
    // Whether clicks go to the text tool.
    virtual bool getisDraw() = 0;
    virtual void viewClick_withClickCount(const COVPointEx& point, int count) = 0;
    virtual void doubleClickCropImage() = 0;
    // The crop rectangle in picture pixels, y from the picture's top edge.
    virtual void setCropRectInfo(const COVRectEx& rect) = 0;
    // Not sent by the canvas.
    virtual void setDrawText(bool on) = 0;
    virtual QLineEdit* textField() = 0;
    virtual void setDrawImage(const QImage& image) = 0;
};

class RETOUVO_WINDOW_EXPORT RetouvoView : public QWidget {
    Q_OBJECT
public:
    explicit RetouvoView(QWidget* parent = nullptr);
    ~RetouvoView() override;

    void setDelegate(RetouvoViewDelegate* delegate) { m_delegate = delegate; }

    // Lays the canvas out; the frame it set (lower-left in the scroll area's viewport).
    COVRectEx resetFrame();
    void relayout() { resetFrame(); }

    void setIsCrop(bool on) { m_isCrop = on; }
    bool isCrop() const { return m_isCrop; }
    void setIsDrawRect(bool on) { m_isDrawRect = on; }
    bool isDrawRect() const { return m_isDrawRect; }
    // Also repaints.
    void setMouseDrag(bool on);
    bool isMouseDrage() const { return m_isMouseDrag; }
    void setRectIsMove(bool on) { m_rectIsMove = on; }
    bool rectIsMove() const { return m_rectIsMove; }
    void setCropIsCancel(bool on) { m_cropIsCancel = on; }
    bool cropIsCancel() const { return m_cropIsCancel; }
    void setIsText(bool on) { m_isText = on; }
    bool isText() const { return m_isText; }
    void setIsExitTrackArea(bool on) { m_isExitTrackArea = on; }
    bool isExitTrackArea() const { return m_isExitTrackArea; }
    // 1 outside the rectangle (crosshair), 0 inside (pointing hand), -1 undetermined.
    void setIsExitCropRect(int8_t v) { m_isExitCropRect = v; }
    int8_t isExitCropRect() const { return m_isExitCropRect; }
    void setMoveFlag(bool on) { m_moveFlag = on; }
    void setDragFlag(bool on) { m_dragFlag = on; }
    void setCropRect(const COVRectEx& r) { m_cropRect = r; }
    COVRectEx cropRect() const { return m_cropRect; }

    COVPointEx pointDown() const { return m_pointDown; }
    COVPointEx getMouseDownPoint() const { return m_pointDown; }
    COVRectEx originRect() const { return m_originRect; }
    COVRectEx getDrawImageRect() const { return m_drawImageRect; }
    void initPointDownAndPointDrag();

    // The tracking areas of old, as rectangle tests: the crop rectangle at the
    // time it is set, the bounds for text and for crop.
    void setTrackArea();
    void removeTrackArea();
    void setTextTrackArea() { m_textArea = true; }
    void removeTextTrackArea() { m_textArea = false; }
    void setCropTrackingArea() { m_cropArea = true; }
    void removeCropTrackArea() { m_cropArea = false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Area { Rect, Text, Crop };
    COVPointEx toCanvas(const QPointF& qt) const;
    void entered(Area area);
    void exited(Area area);
    void cursorUpdate();
    // The crop rectangle from the current press, drag and move start, clamped and reported.
    void updateCropRect();

    RetouvoViewDelegate* m_delegate = nullptr;
    COVPointEx m_pointDown, m_pointDrag, m_tempPointDrag;
    COVRectEx m_cropRect, m_moveRect, m_originRect, m_drawImageRect;
    COVRectEx m_areaRect;
    bool m_area = false, m_textArea = false, m_cropArea = false;
    bool m_insideArea = false;
    bool m_isCrop = false, m_isDrawRect = false, m_isMouseDrag = false, m_rectIsMove = false;
    bool m_cropIsCancel = false, m_isText = false, m_isExitTrackArea = true;
    int8_t m_isExitCropRect = 0;
    bool m_moveFlag = false, m_dragFlag = false;
    int m_lastClickCount = 1;
    COVRectEx m_lastReport;
};
