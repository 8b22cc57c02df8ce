#pragma once
// The document view of the tree list's scroll view: fills the list's
// background and refuses drags over it (they clear the insert mark).
// Main thread only.
#include <QColor>
#include <QWidget>

class OVTreeListView;

class OVTreeListView_Delegate {
public:
    virtual ~OVTreeListView_Delegate() = default;
    // Before every draw: a list out of step with its data asks for a relayout
    // after the paint.
    virtual bool OVTreeListView_Delegate_WillFlush(OVTreeListView* view) = 0;
    virtual QColor OVTreeListView_Delegate_getBackColor(OVTreeListView* view) = 0;
    virtual bool OVTreeListView_Delegate_dragIn(OVTreeListView* view) = 0;
};

class OVTreeListView : public QWidget {
    Q_OBJECT
public:
    explicit OVTreeListView(QWidget* parent = nullptr);
    ~OVTreeListView() override;

    void setDelegate(OVTreeListView_Delegate* delegate) { m_delegate = delegate; }

    // A drag over the background: reported, never taken.
    bool draggingUpdated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    OVTreeListView_Delegate* m_delegate = nullptr;
};
