#pragma once
// The small draggable view the text tool lays over the canvas while a caption
// is moved. It keeps nothing about the caption: its frame and picture come
// from its delegate (relayout() asks for the frame, paintEvent for the
// picture), it draws the picture unscaled from its lower-left corner inside
// a dashed border, and reports drags as offsets and double clicks as a notice.
// Offsets are y-up (lower-left convention) as the delegate's rectangles are.
// Main thread only.
#include "RetouvoExport.h"

#include <OVCoreLib/OVGeometry.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

class OVImageView;

class OVImageView_Delegate {
public:
    virtual ~OVImageView_Delegate() = default;
    // The frame the view must take, lower-left in its parent.
    virtual COVRectEx OVImageView_Delegate_getDrawRect(OVImageView* view) = 0;
    // Null: nothing but the border is drawn.
    virtual QImage OVImageView_Delegate_getImage(OVImageView* view) = 0;
    // The pointer's offset since the drag started or the view last moved
    // (start minus now); true when the view must be laid out and redrawn.
    virtual bool OVImageView_Delegate_ChangePostion(const COVSizeEx& offset, OVImageView* view) = 0;
    virtual void OVImageView_Delegate_doubleClick(OVImageView* view) = 0;
    // The area, lower-left in the parent, outside which nothing of the view
    // shows (the picture it lies on); nullopt: the whole view shows.
    virtual std::optional<COVRectEx> OVImageView_Delegate_getClipRect(OVImageView*) { return std::nullopt; }
};

class RETOUVO_WINDOW_EXPORT OVImageView : public QWidget {
    Q_OBJECT
public:
    explicit OVImageView(QWidget* parent = nullptr);

    void setDelegate(OVImageView_Delegate* delegate) { m_delegate = delegate; }
    // Stored only: the border is always drawn.
    void setHasBorder(bool on) { m_hasBorder = on; }
    bool hasBorder() const { return m_hasBorder; }
    void setBorderColor(const QColor& colour) { m_borderColor = colour; }
    // Takes the frame the delegate gives.
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    OVImageView_Delegate* m_delegate = nullptr;
    QColor m_borderColor = Qt::black;
    bool m_hasBorder = false;
    bool m_beginDrag = true;
    COVPointEx m_beginPoint;
};
