#pragma once
// The storyboard's view: the slide strip above the music list, and the only
// link to the controller (data source and delegate, neither owned).
// setNeedsDisplay() is a coalesced deferred step: it relays out and repaints
// the strip and, unless a drag is over the music list, reloads the list's rows.
// Main thread only.
#include "OVSceneProtocols.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QWidget>

class LVTableView;
class OVSceneMusicModel;
class OVSceneMusicTable;
class OVSceneVideoView;
class QPushButton;
class QToolButton;

class OVSceneView : public QWidget {
public:
    explicit OVSceneView(QWidget* parent = nullptr);
    ~OVSceneView() override;

    void setDataSource(OVSceneSourceProtocol* source) { m_dataSource = source; }
    OVSceneSourceProtocol* getDataSource() const { return m_dataSource; }
    void setDelegate(OVSceneDelegateProtocol* delegate) { m_delegate = delegate; }
    OVSceneDelegateProtocol* getDelegate() const { return m_delegate; }

    void clearMusicSelect();
    void setScrollerColor(const QColor& colour);
    // Queues one relayout, repaint and (unless a drag is over the list) music reload.
    void setNeedsDisplay();
    // The deferred step itself.
    void performAfterNib();
    bool hasPendingDisplay() const { return m_pending; }

    OVSceneVideoView* videoView() const { return m_videoView; }
    LVTableView* musicView() const;
    QToolButton* musicEditButton() const { return m_musicEditBtn; }
    QToolButton* musicDeleteButton() const { return m_musicDeleteBtn; }
    const QImage& musicImage() const { return m_musicImage; }
    bool isMusicReload() const { return m_isMusicReLoad; }

    // The music list's actions.
    void clickTable(int row);
    void doubleClicktable(int row);
    void clickMusicDelete();
    void clickMusicEdit();
    int selectedMusicRow() const;

    // Drags over the music list: validation (copy or none), the drop, and
    // the drag leaving or ending elsewhere.
    bool validateMusicDrop(const QMimeData* mime);
    bool acceptMusicDrop(const QMimeData* mime, int row);
    void musicDragEnded();

    // Column widths: columns 3 and on share what 0 to 2 leave.
    void fitColumns();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reloadMusic();

    OVSceneSourceProtocol* m_dataSource = nullptr;
    OVSceneDelegateProtocol* m_delegate = nullptr;
    OVSceneVideoView* m_videoView = nullptr;
    OVSceneMusicTable* m_musicView = nullptr;
    OVSceneMusicModel* m_musicModel = nullptr;
    QToolButton* m_musicEditBtn = nullptr;
    QToolButton* m_musicDeleteBtn = nullptr;
    bool m_isMusicReLoad = true;
    bool m_pending = false;
    QImage m_musicImage;
};
