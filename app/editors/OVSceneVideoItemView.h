#pragma once
// One cell of the storyboard's slide strip: the slide's picture and the
// thumbnail of the transition after it, each with a time field, and an edit
// and a delete button. It holds no slide data: everything goes through the
// strip, which turns the cell into its index. A single click selects after
// 0.1 s (so a drag can start first); a double click fires that pending click,
// then opens the editor. A selected cell starts a reorder drag.
// Main thread only.
#include "OVTimeEditView.h"

#include <QWidget>

#include <functional>

class OVSceneVideoView;
class OVTimer;
class QToolButton;

class OVSceneVideoItemView : public QWidget, public OVTimeEditViewDelegate {
public:
    // Runs the reorder drag and returns when it ends (replaceable for tests).
    using DragRunner = std::function<void(OVSceneVideoItemView* cell)>;

    OVSceneVideoItemView(const QRect& frame, OVSceneVideoView* strip);
    ~OVSceneVideoItemView() override;

    OVTimeEditView* videoTimeEdit() const { return m_videoTimeEdit; }
    OVTimeEditView* transitionTimeEdit() const { return m_transitionTimeEdit; }
    QToolButton* editButton() const { return m_editBtn; }
    QToolButton* deleteButton() const { return m_deleteBtn; }
    bool isDragging() const { return m_isDrag; }
    bool hasPendingClick() const;

    // Takes the stored times into fields the user is not editing, and drops
    // the fields' selection when the cell is not selected.
    void refreshFields();

    // The gestures, as the mouse handlers call them (tests call them too).
    void singleClick(Qt::KeyboardModifiers modifiers);
    void doubleClick();
    // Fires a pending single click now (before a double click's editor opens).
    void firePendingClick();
    // A move with the button held, from press to pos (cell coordinates):
    // starts the reorder drag past the drag distance on a selected cell.
    // True when a drag ran.
    bool mouseDragged(const QPoint& press, const QPoint& pos);

    void clickEditBtn();
    void clickDeleteBtn();

    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    // OVTimeEditViewDelegate
    std::optional<bool> OVTimeEditViewDelegate_Select(int type, OVTimeEditView* view) override;
    std::optional<bool> OVTimeEditViewDelegate_ChangeValue(long long value, OVTimeEditView* view) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void handleTimer();
    void drawBox(class QPainter& p, const struct COVRectEx& box, int type);

    OVSceneVideoView* m_sceneVideoView;
    QToolButton* m_deleteBtn = nullptr;
    QToolButton* m_editBtn = nullptr;
    OVTimeEditView* m_videoTimeEdit = nullptr;
    OVTimeEditView* m_transitionTimeEdit = nullptr;
    OVTimer* m_time = nullptr;
    Qt::KeyboardModifiers m_pendingModifiers;
    bool m_isDrag = false;
    QPoint m_pressPos;
    DragRunner m_dragRunner;
};
