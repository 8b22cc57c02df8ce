#pragma once
// The view of a slide item: a dark strip as wide as the slide's whole span,
// its picture repeated over the picture part, its transition's picture over
// the transition part, a split line between them, and a border. It reports
// gestures in points to its item controller: hover over the end edge or the
// split line, drag steps measured from its current frame, clicks, Delete,
// and a body drag past the drag distance that starts a reorder drag.
// Main thread only.
#include <QImage>
#include <QWidget>

class OVTimeAxisVideoItemView;

class OVTimeAxisVideoItemViewDelegate {
public:
    virtual ~OVTimeAxisVideoItemViewDelegate() = default;
    virtual bool OVTimeAxisVideoItemViewDelegate_NoCut(OVTimeAxisVideoItemView*) = 0;
    virtual bool OVTimeAxisVideoItemViewDelegate_WillCut(OVTimeAxisVideoItemView*) = 0;
    virtual double OVTimeAxisVideoItemViewDelegate_getMaxShowWidth(OVTimeAxisVideoItemView*) = 0;
    virtual bool OVTimeAxisVideoItemViewDelegate_cutEnd(OVTimeAxisVideoItemView*) = 0;
    virtual void OVTimeAxisVideoItemViewDelegate_VideoAdJust(double offset, OVTimeAxisVideoItemView*) = 0;
    virtual double OVTimeAxisVideoItemViewDelegate_divLineX(OVTimeAxisVideoItemView*) = 0;
    virtual bool OVTimeAxisVideoItemViewDelegate_removeItem(OVTimeAxisVideoItemView*) = 0;
    virtual bool OVTimeAxisVideoItemViewDelegate_doubleClick(OVTimeAxisVideoItemView*) = 0;
    virtual bool OVTimeAxisVideoItemViewDelegate_click(OVTimeAxisVideoItemView*) = 0;
    virtual bool OVTimeAxisVideoItemViewDelegate_isSelect(OVTimeAxisVideoItemView*) = 0;
    virtual void OVTimeAxisVideoItemViewDelegate_Cut(double offset, int64_t cutType, OVTimeAxisVideoItemView*) = 0;
    virtual QImage OVTimeAxisVideoItemViewDelegate_getTransitionImage(OVTimeAxisVideoItemView*) = 0;
    virtual QImage OVTimeAxisVideoItemViewDelegate_getVideoImage(OVTimeAxisVideoItemView*) = 0;
    virtual void OVTimeAxisVideoItemViewDelegate_WillFlush(OVTimeAxisVideoItemView*) = 0;
    // The body was dragged past the drag distance: start the reorder drag.
    virtual void OVTimeAxisVideoItemViewDelegate_beginReorderDrag(OVTimeAxisVideoItemView*) = 0;
};

class OVTimeAxisVideoItemView : public QWidget {
    Q_OBJECT
public:
    explicit OVTimeAxisVideoItemView(QWidget* parent = nullptr);
    ~OVTimeAxisVideoItemView() override;

    void setDelegate(OVTimeAxisVideoItemViewDelegate* delegate) { m_delegate = delegate; }
    // -1 none, 0 reorder drag started, 1 end edge, 2 split line.
    int64_t dragType() const { return m_dragType; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void hover(const QPointF& pos);
    void setResizeCursor(bool resize);

    OVTimeAxisVideoItemViewDelegate* m_delegate = nullptr;
    int64_t m_dragType = 0;
    int64_t m_cutType = 1;
    QPointF m_pressPos;
    bool m_pressed = false;
};
