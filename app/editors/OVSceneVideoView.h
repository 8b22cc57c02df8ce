#pragma once
// The storyboard's slide strip: one cell per slide of the picture track in a
// horizontally scrolling area, the insert bar of a drag in progress, and the
// hit tests that turn positions into slots and cells. It reaches the data
// source and delegate through its OVSceneView. Layout happens in relayout()
// (the scene view's deferred step), never while painting. Drops are taken
// only as our in-process drag data. Main thread only.
#include <QScrollArea>

#include <cstdint>
#include <vector>

class OVSceneView;
class OVSceneVideoItemView;
class QMimeData;

class OVSceneVideoView : public QScrollArea {
public:
    explicit OVSceneVideoView(OVSceneView* sceneView, QWidget* parent = nullptr);
    ~OVSceneVideoView() override;

    OVSceneView* sceneView() const { return m_sceneView; }
    void setScrollerColor(const QColor& colour);

    // Size of the strip and the cells, following the data source. A long
    // strip gets its cells over several turns of the event loop (a busy
    // cursor shows meanwhile), so a big drop never holds up the window.
    void relayout();
    // Whether cells are still to be made by coming turns.
    bool isBuildingCells() const { return m_buildingCells; }
    // Each turn makes this many cells, and more while it has taken less
    // than kCellTurnMs.
    static constexpr int kCellsPerTurn = 4;
    static constexpr int kCellTurnMs = 8;
    int cellCount() const { return static_cast<int>(m_videoItemArray.size()); }
    OVSceneVideoItemView* cellAt(int index) const;
    QWidget* strip() const { return m_strip; }
    bool horizontalScrollerShown() const;

    // Drag over the strip at x (strip coordinates): 0 none, 1 copy, 2 link.
    int draggingUpdated(const QMimeData* mime, double x);
    // The drag left the strip: no insert bar.
    void draggingExited();
    // The drop; true when something was inserted.
    bool performDragOperation(const QMimeData* mime);
    int64_t insertIndex() const { return m_insertIndex; }
    bool isInsertTransition() const { return m_isInsertTransition; }

    // Keys of the strip: Ctrl+A, Delete/Backspace; key release clears the anchor.
    void keyDown(QKeyEvent* event);
    int64_t shiftAnchor() const { return m_startSelect; }

    // What the cells ask, by cell; nothing (false, 0, null) for a cell that is not here.
    bool ItemMouseDown(OVSceneVideoItemView* cell, Qt::KeyboardModifiers modifiers);
    bool ItemDoubleMouseDown(OVSceneVideoItemView* cell);
    bool ItemClickEdit(OVSceneVideoItemView* cell);
    bool ItemClickDelete(OVSceneVideoItemView* cell);
    bool itemIsSelect(const OVSceneVideoItemView* cell) const;
    bool itemIsInsert(const OVSceneVideoItemView* cell) const;
    int64_t itemGetVideotime(const OVSceneVideoItemView* cell) const;
    int64_t itemGetTransitiontime(const OVSceneVideoItemView* cell) const;
    bool itemChangeVideoTimeValue(int64_t ms, OVSceneVideoItemView* cell);
    bool itemChangeTransitionTimeValue(int64_t ms, OVSceneVideoItemView* cell);
    // type 0 the picture, else the transition thumbnail.
    QImage getItemSourceImage(const OVSceneVideoItemView* cell, int type) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class OVSceneStripCanvas;
    int indexOf(const OVSceneVideoItemView* cell) const;
    void paintStrip(class QPainter& p);

    OVSceneView* m_sceneView;
    QWidget* m_strip = nullptr;
    std::vector<OVSceneVideoItemView*> m_videoItemArray;
    int64_t m_insertIndex = -1;
    bool m_isInsertTransition = false;
    int64_t m_startSelect = -1;
    bool m_buildingCells = false;
    bool m_moreQueued = false;
};
