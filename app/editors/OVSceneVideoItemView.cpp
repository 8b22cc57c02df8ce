/*
 * Paints one strip cell and passes the user's input on it to the strip. The cell gives itself as
 * the argument of each strip call, and the strip answers what to paint: whether it is selected,
 * whether a transition would land on it, and its two images. A left press goes by its click count
 * to singleClick or doubleClick, and both end in handleTimer, which does the selecting. A move can
 * start a drag, and m_isDrag keeps a click that comes due meanwhile from changing the selection.
 * The time fields report back through the two delegate methods at the end.
 */
#include "OVSceneVideoItemView.h"

#include "LVFocusRing.h"
#include "LVNamedImage.h"
#include "OVSceneGeometry.h"
#include "OVSceneVideoView.h"

#include <OVUI/OVClock.h>
#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

OVSceneVideoItemView::OVSceneVideoItemView(const QRect& frame, OVSceneVideoView* strip)
    : QWidget(strip ? strip->strip() : nullptr), m_sceneVideoView(strip)
{
    // The geometry has to be set before anything else here: every layout rectangle below is turned
    // into widget coordinates with height(), which must already be the frame's height.
    setGeometry(frame);
    const ovscene::CellLayout l = ovscene::cellLayout(frame.width(), frame.height());
    auto makeButton = [this](const char* image, const COVRectEx& r) {
        auto* b = new QToolButton(this);
        b->setIcon(QIcon(QPixmap::fromImage(LVNamedImage(QString::fromLatin1(image)))));
        b->setIconSize(QSize(15, 15));
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        b->setGeometry(OVFlipRect(r, height()).toRect());
        // Borderless: the style draws no focus of its own.
        LVShowFocusRing(b, b);
        return b;
    };
    m_deleteBtn = makeButton("pic_scene_delete", l.deleteButton);
    m_editBtn = makeButton("pic_scene_seting", l.editButton);
    m_deleteBtn->setToolTip(tr("Delete"));
    m_editBtn->setToolTip(tr("Edit"));
    m_deleteBtn->setObjectName(QStringLiteral("LVSceneSlideDeleteButton"));
    m_deleteBtn->setAccessibleName(m_deleteBtn->toolTip());
    m_editBtn->setObjectName(QStringLiteral("LVSceneSlideEditButton"));
    m_editBtn->setAccessibleName(m_editBtn->toolTip());
    connect(m_deleteBtn, &QToolButton::clicked, this, [this] { clickDeleteBtn(); });
    connect(m_editBtn, &QToolButton::clicked, this, [this] { clickEditBtn(); });

    m_videoTimeEdit = new OVTimeEditView(OVFlipRect(l.pictureField, height()).toRect(), this);
    m_transitionTimeEdit = new OVTimeEditView(OVFlipRect(l.transitionField, height()).toRect(), this);
    m_videoTimeEdit->setObjectName(QStringLiteral("LVSceneSlideDuration"));
    m_videoTimeEdit->setAccessibleName(tr("Slide Duration"));
    m_transitionTimeEdit->setObjectName(QStringLiteral("LVSceneTransitionDuration"));
    m_transitionTimeEdit->setAccessibleName(tr("Transition Duration"));
    m_videoTimeEdit->setDelegate(this);
    m_transitionTimeEdit->setDelegate(this);

    // The strip is passed as the drag's identity. Its draggingUpdated compares that with itself,
    // so cells can be dropped only on the strip they came from.
    m_dragRunner = [](OVSceneVideoItemView* cell) {
        OVBeginReorderDrag(cell, OVDragTypeSceneItem, cell->m_sceneVideoView,
                           LVNamedImage(QStringLiteral("pic_transparent")), QPoint(0, 0));
    };
}

OVSceneVideoItemView::~OVSceneVideoItemView() = default;

// The timer is made on the first single click, so it is null until then.
bool OVSceneVideoItemView::hasPendingClick() const
{
    return m_time && m_time->isActive();
}

void OVSceneVideoItemView::refreshFields()
{
    if (!m_sceneVideoView->itemIsSelect(this)) {
        m_videoTimeEdit->setNoSelect();
        m_transitionTimeEdit->setNoSelect();
    }
    // A field being typed into keeps what the user typed.
    if (!m_videoTimeEdit->isCurEdit())
        m_videoTimeEdit->setValue(m_sceneVideoView->itemGetVideotime(this));
    if (!m_transitionTimeEdit->isCurEdit())
        m_transitionTimeEdit->setValue(m_sceneVideoView->itemGetTransitiontime(this));
    m_videoTimeEdit->update();
    m_transitionTimeEdit->update();
}

// Type 0 is the slide's picture and 1 the transition's. The black fill is painted before the image
// is asked for, so it is all that shows for a null image and stays visible wherever the fitted
// picture does not cover the area.
void OVSceneVideoItemView::drawBox(QPainter& p, const COVRectEx& box, int type)
{
    const QImage back = LVNamedImage(QStringLiteral("pic_scene_video_back"));
    if (!back.isNull())
        p.drawImage(OVFlipRect(box, height()), back);
    const COVRectEx area = ovscene::pictureArea(box);
    const QRectF f = OVFlipRect(area, height());
    p.fillRect(f, Qt::black);
    p.setPen(QPen(Qt::black, 0.5));
    p.drawRect(f);
    const QImage image = m_sceneVideoView->getItemSourceImage(this, type);
    if (image.isNull())
        return;
    const COVRectEx fit = ovscene::fitPicture(QSizeF(image.size()), area);
    p.drawImage(OVFlipRect(fit, height()), image);
}

void OVSceneVideoItemView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ovscene::CellLayout l = ovscene::cellLayout(width(), height());
    // The insert state is tested before the selection, so a selected cell still shows that a
    // transition would land on it.
    if (m_sceneVideoView->itemIsInsert(this)) {
        p.fillRect(OVFlipRect(l.background, height()), QColor(65, 65, 65));
    } else if (m_sceneVideoView->itemIsSelect(this)) {
        p.fillRect(OVFlipRect(l.background, height()), QColor(233, 172, 43));
    } else {
        const QImage back = LVNamedImage(QStringLiteral("pic_scene_back"));
        if (!back.isNull())
            p.drawImage(rect(), back);
    }
    drawBox(p, l.pictureBox, 0);
    drawBox(p, l.transitionBox, 1);
}

// The modifiers are kept from the press, because the keys may be up again when the timer fires.
void OVSceneVideoItemView::singleClick(Qt::KeyboardModifiers modifiers)
{
    m_pendingModifiers = modifiers;
    if (!m_time) {
        m_time = new OVTimer(this);
        m_time->setCallback([this] { handleTimer(); });
    }
    m_time->start(100, false);
}

// Runs when the timer fires or early from firePendingClick. Stopping first makes hasPendingClick
// false, so one press selects once. During a drag the click is dropped, not put off.
void OVSceneVideoItemView::handleTimer()
{
    if (m_time)
        m_time->stop();
    if (!m_isDrag)
        m_sceneVideoView->ItemMouseDown(this, m_pendingModifiers);
}

void OVSceneVideoItemView::firePendingClick()
{
    if (hasPendingClick())
        handleTimer();
}

void OVSceneVideoItemView::doubleClick()
{
    // The first click's selection comes first, so the editor opens on a selected cell.
    firePendingClick();
    m_sceneVideoView->ItemDoubleMouseDown(this);
}

bool OVSceneVideoItemView::mouseDragged(const QPoint& press, const QPoint& pos)
{
    // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and 4
    // down is enough.
    if (m_isDrag || (pos - press).manhattanLength() < QApplication::startDragDistance())
        return false;
    // False here is not final: the press point stays, so a later move of the same press can start
    // the drag once the pending click has selected the cell.
    if (!m_sceneVideoView->itemIsSelect(this))
        return false;
    // The flag spans the whole runner, which returns only when the drag ends. Moves and the click
    // timer handled in that time see it and do nothing.
    m_isDrag = true;
    if (m_dragRunner)
        m_dragRunner(this);
    m_isDrag = false;
    return true;
}

void OVSceneVideoItemView::clickEditBtn()
{
    m_sceneVideoView->ItemClickEdit(this);
}

void OVSceneVideoItemView::clickDeleteBtn()
{
    m_sceneVideoView->ItemClickDelete(this);
}

void OVSceneVideoItemView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->position().toPoint();
    // A third click and later ones match neither case and do nothing.
    const int clicks = OVClickCount(event);
    if (clicks == 1)
        singleClick(event->modifiers());
    else if (clicks == 2)
        doubleClick();
}

// Qt delivers the second press as this event instead of a press, so it is sent on to the one place
// that counts clicks.
void OVSceneVideoItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void OVSceneVideoItemView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(m_pressPos, event->position().toPoint());
}

// Selects at once, without the timer, and as a plain click even with Shift or Command held. The
// answer comes from asking the selection again, since ItemMouseDown also returns false when the
// delegate refuses a cell that is selected already.
std::optional<bool> OVSceneVideoItemView::OVTimeEditViewDelegate_Select(int, OVTimeEditView* view)
{
    m_sceneVideoView->ItemMouseDown(this, Qt::NoModifier);
    if (!m_sceneVideoView->itemIsSelect(this))
        return false;
    OVTimeEditView* other = view == m_videoTimeEdit ? m_transitionTimeEdit : m_videoTimeEdit;
    other->setNoSelect();
    return true;
}

// The field is told true whatever the strip returns.
std::optional<bool> OVSceneVideoItemView::OVTimeEditViewDelegate_ChangeValue(long long value, OVTimeEditView* view)
{
    if (view == m_videoTimeEdit)
        m_sceneVideoView->itemChangeVideoTimeValue(value, this);
    else
        m_sceneVideoView->itemChangeTransitionTimeValue(value, this);
    return true;
}
