#pragma once
// The view of a music item: a blue gradient strip as wide as the clip's span
// on its track, its title repeated along it, and a border. It reports in
// points to its item controller: hover over either edge, edge and move drag
// steps measured from its current frame, clicks, Delete, and the end notices
// of each gesture. Main thread only.
#include <QString>
#include <QWidget>

class OVTimeAxisAudioItemView;

class OVTimeAxisAudioItemViewDelegate {
public:
    virtual ~OVTimeAxisAudioItemViewDelegate() = default;
    virtual bool OVTimeAxisAudioItemViewDelegate_NoCut(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_WillCut(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_MouseUp(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_moveEnd(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_cutEnd(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_removeItem(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_Move(double offset, OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_doubleClick(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_click(OVTimeAxisAudioItemView*) = 0;
    virtual bool OVTimeAxisAudioItemViewDelegate_isSelect(OVTimeAxisAudioItemView*) = 0;
    virtual void OVTimeAxisAudioItemViewDelegate_Cut(double offset, int64_t cutType, OVTimeAxisAudioItemView*) = 0;
    virtual QString OVTimeAxisAudioItemViewDelegate_getAudioString(OVTimeAxisAudioItemView*) = 0;
    virtual void OVTimeAxisAudioItemViewDelegate_WillFlush(OVTimeAxisAudioItemView*) = 0;
};

class OVTimeAxisAudioItemView : public QWidget {
    Q_OBJECT
public:
    explicit OVTimeAxisAudioItemView(QWidget* parent = nullptr);
    ~OVTimeAxisAudioItemView() override;

    void setDelegate(OVTimeAxisAudioItemViewDelegate* delegate) { m_delegate = delegate; }
    // -1 none, 0 move, 1 edge drag.
    int64_t dragType() const { return m_dragType; }
    // 0 start edge, 1 end edge.
    int64_t cutType() const { return m_cutType; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setResizeCursor(bool resize);

    OVTimeAxisAudioItemViewDelegate* m_delegate = nullptr;
    int64_t m_dragType = 0;
    int64_t m_cutType = 0;
    double m_markX = 0; // where the last single click hit: the reference of a move
    bool m_pressed = false;
};
