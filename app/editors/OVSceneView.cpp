/*
 * Builds the storyboard pane and joins its music list to the data source and delegate. The table
 * model keeps no copy of the rows: it asks the data source on every query, so a refresh is just a
 * model reset. Clicks, buttons and drops go the other way, to the delegate with a row number, and
 * where OVSceneYes() accepts the answer the view reloads the rows at once or queues the deferred
 * step. m_isMusicReLoad ties the drag handlers to that step: validating a drag clears it, a drop
 * or the drag's end sets it, and while it is clear the step leaves the rows alone.
 */
#include "OVSceneView.h"

#include "LVFocusRing.h"
#include "LVNamedImage.h"
#include "LVScroller.h"
#include "LVTableView.h"
#include "OVSceneGeometry.h"
#include "OVSceneVideoView.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Widths of columns 0 to 2, 66 pixels together, which fitColumns() sets aside before it shares out
// the rest.
constexpr int kFixedColumns[3] = {28, 10, 28};
// 25 + 2 * 22 + 2 = 71 pixels. The 25 and the 22 must stay equal to the header height and the row
// height set in the constructor, or two rows no longer fit.
constexpr int kMusicMinimumHeight = 25 + 2 * 22 + 2;
} // namespace

// The music rows as the data source answers them; columns 0 and 1 are the
// row number and a spacer, 2 the music picture, 3 to 6 name, lane, start and
// duration.
class OVSceneMusicModel : public QAbstractTableModel {
public:
    explicit OVSceneMusicModel(OVSceneView* scene) : QAbstractTableModel(scene), m_scene(scene) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // The table is flat, so a valid parent has no children. Without a data source the list is
        // simply empty.
        if (parent.isValid() || !m_scene->getDataSource())
            return 0;
        // A negative count becomes 0 before it is narrowed to int, since a model may not report
        // fewer than no rows.
        return static_cast<int>(std::max<int64_t>(0, m_scene->getDataSource()->OVScene_numberMusicSource(m_scene)));
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        OVSceneSourceProtocol* source = m_scene->getDataSource();
        if (!source || !index.isValid())
            return {};
        const int64_t row = index.row();
        // The picture and the alignment are answered before the test for DisplayRole below, which
        // turns away every other role.
        if (role == Qt::DecorationRole && index.column() == 2)
            return m_scene->musicImage();
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        // Columns 1 and 2 fall through to the empty default, so the picture stands without text.
        switch (index.column()) {
        case 0:
            return QString::number(row + 1);
        case 3:
            return source->OVScene_musicNameByIndex(row, m_scene);
        case 4:
            // The cast makes the argument match %ld, as variadic arguments are not converted to
            // the format's type.
            return QString::asprintf("%ld", static_cast<long>(source->OVScene_TrackNumberByIndex(row, m_scene)));
        case 5:
            return ovscene::timeString(source->OVScene_MusicBeginTime(row, m_scene));
        case 6:
            return ovscene::timeString(source->OVScene_MusicKeepTime(row, m_scene));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[7] = {"", "", "", "Name", "Track", "Start", "Duration"};
        // The range test keeps a section outside 0 to 6 from indexing past the titles.
        return section >= 0 && section < 7 ? QObject::tr(titles[section]) : QVariant();
    }
    // With no copy of the rows there is nothing to compare, so the whole model is reset. Views
    // lose their selection in a reset; reloadMusic() puts it back.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    OVSceneView* m_scene;
};

// The music list: drags of our audio resources are validated and dropped
// through the scene view.
class OVSceneMusicTable : public LVTableView {
public:
    explicit OVSceneMusicTable(OVSceneView* scene) : LVTableView(scene), m_scene(scene) {}

protected:
    // Enter and move are judged alike, and the base handlers are not called, so Qt's own item drop
    // handling never decides here.
    void dragEnterEvent(QDragEnterEvent* event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { judge(event); }
    void dragLeaveEvent(QDragLeaveEvent*) override { m_scene->musicDragEnded(); }
    void dropEvent(QDropEvent* event) override
    {
        // rowAt() gives -1 below the last row. Such a drop is appended: with three rows it goes to
        // row 3.
        int row = rowAt(event->position().toPoint().y());
        if (row < 0)
            row = model() ? model()->rowCount() : 0;
        if (m_scene->acceptMusicDrop(event->mimeData(), row)) {
            // The action is set explicitly, so the drag source is told of a copy even if it
            // proposed a move.
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    void judge(QDragMoveEvent* event)
    {
        if (m_scene->validateMusicDrop(event->mimeData())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    OVSceneView* m_scene;
};

OVSceneView::OVSceneView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("LVSceneView");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(34, 34, 34));
    setPalette(pal);

    // Loaded once here; the model hands the same image to each row.
    m_musicImage = LVNamedImage(QStringLiteral("pic_timeLine_audioTrack"));
    m_videoView = new OVSceneVideoView(this, this);
    m_videoView->strip()->setObjectName(QStringLiteral("LVSceneStrip"));
    m_videoView->strip()->setAccessibleName(tr("Slides"));

    m_musicModel = new OVSceneMusicModel(this);
    m_musicView = new OVSceneMusicTable(this);
    m_musicView->setObjectName(QStringLiteral("LVSceneMusicList"));
    m_musicView->setAccessibleName(tr("Music"));
    m_musicView->setModel(m_musicModel);
    m_musicView->setHeadHeight(25);
    m_musicView->setheadGradent(QColor(36, 36, 36), QColor(44, 44, 44));
    m_musicView->setHeadTitleColor(QColor(144, 144, 144));
    // A Tab stop: the arrows choose a tune for the gear and the cross beside it.
    m_musicView->setFocusPolicy(Qt::StrongFocus);
    m_musicView->setTabKeyNavigation(false); // Tab leaves the list, rows are chosen by the arrows
    LVShowFocusRing(m_musicView);
    m_musicView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_musicView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_musicView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_musicView->setAcceptDrops(true);
    m_musicView->setDropIndicatorShown(false);
    m_musicView->verticalHeader()->hide();
    m_musicView->verticalHeader()->setDefaultSectionSize(22);
    m_musicView->setShowGrid(false);
    // The list takes what the strip leaves, at least its header and two rows.
    m_musicView->setMinimumHeight(kMusicMinimumHeight);
    // fitColumns() sizes the columns to the viewport, so there is normally nothing to scroll
    // sideways.
    m_musicView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_musicView->setVerticalScrollBar(new LVScroller(Qt::Vertical));
    QPalette tp = m_musicView->palette();
    tp.setColor(QPalette::Base, QColor(40, 40, 40));
    tp.setColor(QPalette::AlternateBase, QColor(46, 46, 46));
    tp.setColor(QPalette::Text, QColor(190, 190, 190));
    m_musicView->setPalette(tp);
    m_musicView->setAlternatingRowColors(true);
    connect(m_musicView, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { clickTable(i.row()); });
    connect(m_musicView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { doubleClicktable(i.row()); });

    auto makeButton = [this](const char* image, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setIcon(QIcon(QPixmap::fromImage(LVNamedImage(QString::fromLatin1(image)))));
        b->setIconSize(QSize(15, 15));
        b->setAutoRaise(true);
        b->setToolTip(tip);
        b->setFixedSize(22, 22);
        // The style's focus on a raised tool button is a faint blue on the dark
        // pane: the shared ring goes round it.
        LVShowFocusRing(b, b);
        return b;
    };
    m_musicEditBtn = makeButton("pic_scene_seting", tr("Edit"));
    m_musicDeleteBtn = makeButton("pic_scene_delete", tr("Delete"));
    m_musicEditBtn->setObjectName(QStringLiteral("LVSceneMusicEditButton"));
    m_musicEditBtn->setAccessibleName(tr("Edit Music"));
    m_musicDeleteBtn->setObjectName(QStringLiteral("LVSceneMusicDeleteButton"));
    m_musicDeleteBtn->setAccessibleName(tr("Delete Music"));
    connect(m_musicEditBtn, &QToolButton::clicked, this, [this] { clickMusicEdit(); });
    connect(m_musicDeleteBtn, &QToolButton::clicked, this, [this] { clickMusicDelete(); });

    auto* buttons = new QVBoxLayout;
    // The top margin of 27 starts the buttons 2 pixels below the list's 25 pixel header.
    buttons->setContentsMargins(2, 27, 2, 2);
    buttons->setSpacing(4);
    buttons->addWidget(m_musicEditBtn);
    buttons->addWidget(m_musicDeleteBtn);
    buttons->addStretch(1);
    auto* music = new QHBoxLayout;
    music->setContentsMargins(0, 0, 0, 0);
    music->setSpacing(0);
    music->addWidget(m_musicView, 1);
    music->addLayout(buttons);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_videoView);
    column->addLayout(music, 1);
    fitColumns();
}

OVSceneView::~OVSceneView() = default;

// Defined here because the header only forward-declares OVSceneMusicTable, and the conversion to
// its base class needs the full type.
LVTableView* OVSceneView::musicView() const
{
    return m_musicView;
}

void OVSceneView::clearMusicSelect()
{
    m_musicView->clearSelection();
}

void OVSceneView::setScrollerColor(const QColor& colour)
{
    if (auto* bar = qobject_cast<LVScroller*>(m_musicView->verticalScrollBar()))
        bar->setScrollerColor(colour);
    m_videoView->setScrollerColor(colour);
}

void OVSceneView::setNeedsDisplay()
{
    // A step already queued will read the state as it is when it runs, so further requests can be
    // dropped.
    if (m_pending)
        return;
    m_pending = true;
    OVPerformOnMainThread(this, [this] { performAfterNib(); });
}

void OVSceneView::performAfterNib()
{
    // Lowered before the work, so that a request made during the step queues another one instead
    // of being swallowed.
    m_pending = false;
    fitColumns();
    m_videoView->relayout();
    m_videoView->viewport()->update();
    m_videoView->strip()->update();
    // Rows held back during a drag are not lost: acceptMusicDrop() and musicDragEnded() set the
    // flag, and queue this step after an insertion or a drag that ended without a drop.
    if (m_isMusicReLoad)
        reloadMusic();
    update();
}

void OVSceneView::reloadMusic()
{
    // The selection is kept by row number, not by tune. If row 2 of five is deleted, row 2 is
    // selected again and now holds the next tune; if row 4 is deleted, 4 < 4 fails and nothing is
    // selected.
    const int selected = selectedMusicRow();
    m_musicModel->reload();
    if (selected >= 0 && selected < m_musicModel->rowCount({}))
        m_musicView->selectRow(selected);
}

int OVSceneView::selectedMusicRow() const
{
    // Before a model is set there is no selection model. -1 means no row is chosen, and the button
    // actions return on it.
    const QModelIndexList rows = m_musicView->selectionModel() ? m_musicView->selectionModel()->selectedRows()
                                                               : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void OVSceneView::clickTable(int row)
{
    if (row < 0 || !m_delegate)
        return;
    // This goes through the deferred step, so the strip is refreshed as well; a double click and a
    // deletion reload only the music rows, and at once.
    if (OVSceneYes(m_delegate->OVSceneDelegate_SingleSelect(row, this, 1)))
        setNeedsDisplay();
}

void OVSceneView::doubleClicktable(int row)
{
    if (row < 0 || !m_delegate)
        return;
    if (OVSceneYes(m_delegate->OVSceneDelegate_DoubleClickItem(row, this, 1)))
        reloadMusic();
}

void OVSceneView::clickMusicDelete()
{
    const int row = selectedMusicRow();
    if (row < 0 || !m_delegate)
        return;
    if (OVSceneYes(m_delegate->OVSceneDelegate_RemoveMusicItem(row, this)))
        reloadMusic();
}

void OVSceneView::clickMusicEdit()
{
    const int row = selectedMusicRow();
    if (row < 0 || !m_delegate)
        return;
    // No refresh follows an edit here, unlike a deletion.
    m_delegate->OVSceneDelegate_EditMusicItem(row, this);
}

bool OVSceneView::validateMusicDrop(const QMimeData* mime)
{
    // Runs on each enter and move event of a drag, so the rows stay in place under the pointer
    // until acceptMusicDrop() or musicDragEnded() sets the flag again.
    m_isMusicReLoad = false;
    // Only our own drag data from this process; bytes under the same names from elsewhere are refused.
    if (!m_delegate || !OVDragResourceData::fromMimeData(mime))
        return false;
    return OVSceneYes(m_delegate->OVSceneDelegate_IsSupport(mime, 1, this));
}

bool OVSceneView::acceptMusicDrop(const QMimeData* mime, int row)
{
    // Qt sends no leave event after a drop, so the flag is set here. It has to be set before the
    // queued step runs, or the inserted row would not show.
    m_isMusicReLoad = true;
    if (!m_delegate || !OVDragResourceData::fromMimeData(mime))
        return false;
    const bool inserted = OVSceneYes(m_delegate->OVSceneDelegate_InsetItem(mime, row, 1, this));
    if (inserted)
        setNeedsDisplay();
    return inserted;
}

void OVSceneView::musicDragEnded()
{
    // A drag that passed over the list without dropping must not freeze its rows.
    if (!m_isMusicReLoad) {
        // Needed only if a drag had stopped the reloads; the queued step then catches up on what
        // changed meanwhile.
        m_isMusicReLoad = true;
        setNeedsDisplay();
    }
}

void OVSceneView::fitColumns()
{
    // The viewport's width excludes the frame and a visible scroll bar. A width of 466 leaves 466
    // - 66 = 400, so columns 3 to 6 get 100 each; 403 leaves 337, which gives 84 each and one
    // pixel over.
    const int content = m_musicView->viewport()->width();
    int r = content;
    for (int i = 0; i < 3; ++i) {
        m_musicView->setColumnWidth(i, kFixedColumns[i]);
        r -= kFixedColumns[i];
    }
    // A viewport narrower than 66 makes r negative, and the clamp turns that into zero width.
    for (int i = 3; i < 7; ++i)
        m_musicView->setColumnWidth(i, std::max(0, r / 4));
}

void OVSceneView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumns();
    // The columns follow at once, but the strip's relayout is queued, so a run of resize events in
    // one turn costs a single relayout.
    setNeedsDisplay();
}
