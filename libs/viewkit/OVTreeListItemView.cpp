/*
 * Paints one row of a tree list and passes mouse, tool tip and drag events on to m_delegate, which
 * supplies the colours, title, image and decisions. Rectangles are worked out in lower-left
 * coordinates and turned over with OVFlipRect just before drawing or hit testing. Both drag steps
 * first filter the mime data by registered type, then offer custom data, then file paths. Click,
 * drag and pre-paint messages may destroy the view or clear the delegate, so code that carries on
 * after one checks a QPointer, and m_delegate where it is still needed.
 */
#include "OVTreeListItemView.h"

#include "LVContrast.h"
#include "LVInforListView.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QUrl>

OVTreeListItemView::OVTreeListItemView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

OVTreeListItemView::~OVTreeListItemView() = default;

COVRectEx OVTreeListItemView::getDrawImageRect(const COVRectEx& r)
{
    // The side comes from the height alone: a 200 by 40 content at the origin gives a 28 by 28
    // square at (6, 6).
    return COVRectEx(r.x + 6, r.y + 6, r.h - 12, r.h - 12);
}

COVRectEx OVTreeListItemView::titleArea(const COVRectEx& r, bool imageDrawn)
{
    COVRectEx t = r;
    if (imageDrawn) {
        // This is the image's side plus 6 on either side of it. With a height of 40 the image ends
        // at x = 34 and the title starts at 40; a content narrower than its height leaves a
        // negative width.
        const double shift = (r.h - 12) + 12;
        t.x += shift;
        t.w -= shift;
    }
    return t;
}

void OVTreeListItemView::paintEvent(QPaintEvent*)
{
    if (!m_delegate)
        return;
    QPointer<OVTreeListItemView> self(this);
    m_delegate->OVTreeListItemView_Delegate_WillFulsh(this);
    // Checked before the QPainter is built, since painting on a destroyed view would be undefined
    // behaviour.
    if (!self || !m_delegate)
        return;
    QPainter painter(this);
    const double H = height();
    // Background: insert, else selection, else the row colour.
    QColor fill;
    if (m_delegate->OVTreeListItemView_Delegate_isInsert(this))
        fill = m_delegate->OVTreeListItemView_Delegate_getInsetColor(this);
    else if (m_delegate->OVTreeListItemView_Delegate_getItemIsSelect(this))
        fill = m_delegate->OVTreeListItemView_Delegate_getSelectColor(this);
    else
        fill = m_delegate->OVTreeListItemView_Delegate_getBackColor(this);
    // An invalid colour paints nothing, and titleColourOn() then leaves the title colour as it is.
    if (fill.isValid())
        painter.fillRect(rect(), fill);

    const COVRectEx content = m_delegate->OVTreeListItemView_Delegate_getDrawContentRect(this);
    bool imageDrawn = false;
    const QImage image = m_delegate->OVTreeListItemView_Delegate_getDrawImage(this);
    if (!image.isNull()) {
        const auto fitted = LVInforListView::fitImageRect(image.width(), image.height(), getDrawImageRect(content));
        // An image that can't be fitted counts as not drawn, so the title gets the full content
        // width.
        if (fitted && fitted->w > 0 && fitted->h > 0) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(OVFlipRect(*fitted, H), image);
            imageDrawn = true;
        }
    }
    const QString title = m_delegate->OVTreeListItemView_Delegate_getItemTitle(this);
    if (!title.isNull()) {
        const COVRectEx area = titleArea(content, imageDrawn);
        OVTextAttributes attrs = m_delegate->OVTreeListItemView_Delegate_getTitleFont(this);
        attrs.color = titleColourOn(attrs.color, fill);
        const double th = OVSizeWithAttributes(title, attrs).height();
        // Measured with the same attributes that draw the text, so the cut matches what appears on
        // screen.
        const QString shown = LVInforListView::cutStringToWidth(
            title, area.w, [&](const QString& s) { return OVSizeWithAttributes(s, attrs).width(); });
        // Centres the line vertically: a text height of 16 in an area of 40 leaves 12 above and
        // below.
        const COVRectEx line(area.x, area.y + (area.h - th) / 2, area.w, th);
        OVDrawString(&painter, shown, OVFlipRect(line, H).topLeft(), attrs);
    }
}

QColor OVTreeListItemView::titleColourOn(const QColor& title, const QColor& fill)
{
    return title.isValid() && fill.isValid() ? readableOn(title, fill, kItemTextContrast) : title;
}

bool OVTreeListItemView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_delegate) {
        auto* help = static_cast<QHelpEvent*>(event);
        const COVRectEx content = m_delegate->OVTreeListItemView_Delegate_getDrawContentRect(this);
        // The mouse position is in Qt's top-left coordinates, so the content rectangle is flipped
        // before the test.
        const QString tip = OVFlipRect(content, height()).contains(help->pos())
                                ? m_delegate->OVTreeListItemView_Delegate_getTipsString(this)
                                : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Handled even without a tip, which keeps QWidget's own toolTip() handling out.
        return true;
    }
    return QWidget::event(event);
}

void OVTreeListItemView::mouseDown(int clickCount)
{
    // The specific message goes first and the general press message second, if the view outlives
    // the first. Qt sends a press before the double-click event, so a double click arrives as
    // clickItem, mouseDown, doubleClickItem, mouseDown.
    QPointer<OVTreeListItemView> self(this);
    if (clickCount == 1 && m_delegate)
        m_delegate->OVTreeListItemView_Delegate_clickItem(this);
    else if (clickCount == 2 && m_delegate)
        m_delegate->OVTreeListItemView_Delegate_doubleClickItem(this);
    if (self && m_delegate)
        m_delegate->OVTreeListItemView_Delegate_mouseDown(this);
}

void OVTreeListItemView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDown(1);
}

void OVTreeListItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDown(2);
}

QStringList OVTreeListItemView::filePathsOf(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    // Web addresses are skipped, so a drag holding nothing but links counts as having no files.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

bool OVTreeListItemView::carriesRegisteredType(const QMimeData* mime) const
{
    for (const QString& type : m_registered) {
        // The files marker is not a mime format, so it is matched by finding at least one local
        // path. Callers check mime for null first, because hasFormat() is called on it directly.
        if (type == filesDragType() ? !filePathsOf(mime).isEmpty() : mime->hasFormat(type))
            return true;
    }
    return false;
}

QStringList OVTreeListItemView::ownCustomTypes(const QMimeData* mime) const
{
    QStringList types;
    if (!m_delegate)
        return types;
    // The result keeps the delegate's order, which decides the type draggingUpdated() asks about.
    // The cast is needed because the delegate's members take a non-const view.
    for (const QString& type : m_delegate->OVTreeListItemView_Delegate_getCustomSuport(const_cast<OVTreeListItemView*>(this))) {
        // Only this process's own drag data: a foreign drag offering the same
        // type is never read as one.
        if (m_registered.contains(type) && OVDragResourceData::fromMimeData(mime, type))
            types << type;
    }
    return types;
}

bool OVTreeListItemView::draggingUpdated(const QMimeData* mime)
{
    if (!mime || !m_delegate || !carriesRegisteredType(mime))
        return false;
    QPointer<OVTreeListItemView> self(this);
    bool taken = false;
    const QStringList custom = ownCustomTypes(mime);
    if (!custom.isEmpty()) {
        // A move asks about the first type alone, while a drop offers each of them in turn.
        const QString& type = custom.first();
        taken = m_delegate->OVTreeListItemView_Delegate_willDragIn(
            OVTreeListDragCustom, QStringList(), OVDragResourceData::fromMimeData(mime, type), type, this);
        if (!self || !m_delegate)
            return false;
    }
    const QStringList paths = m_registered.contains(filesDragType()) ? filePathsOf(mime) : QStringList();
    if (!paths.isEmpty()) {
        // Files are offered even if the custom data was taken; one acceptance is enough.
        if (m_delegate->OVTreeListItemView_Delegate_willDragIn(OVTreeListDragFiles, paths, nullptr, QString(), this))
            taken = true;
        if (!self)
            return false;
    }
    // The repaint asks the delegate for the insert state again, so a new mark shows.
    if (taken)
        update();
    return taken;
}

bool OVTreeListItemView::performDragOperation(const QMimeData* mime)
{
    if (!mime || !m_delegate || !carriesRegisteredType(mime))
        return false;
    QPointer<OVTreeListItemView> self(this);
    bool taken = false;
    for (const QString& type : ownCustomTypes(mime)) {
        if (m_delegate->OVTreeListItemView_Delegate_endDragIn(OVTreeListDragCustom, QStringList(),
                                                              OVDragResourceData::fromMimeData(mime, type), type,
                                                              this))
            taken = true;
        // Earlier offers may already have been acted on, so the drop still reports what was taken,
        // unlike draggingUpdated(), which answers false here.
        if (!self || !m_delegate)
            return taken;
    }
    const QStringList paths = m_registered.contains(filesDragType()) ? filePathsOf(mime) : QStringList();
    if (!paths.isEmpty()) {
        if (m_delegate->OVTreeListItemView_Delegate_endDragIn(OVTreeListDragFiles, paths, nullptr, QString(), this))
            taken = true;
        if (!self)
            return taken;
    }
    if (taken)
        update();
    return taken;
}

void OVTreeListItemView::dragEnterEvent(QDragEnterEvent* event)
{
    // Taken on entry so that the moves arrive; each move decides.
    if (event->mimeData() && carriesRegisteredType(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (!draggingUpdated(event->mimeData()))
            event->setDropAction(Qt::IgnoreAction);
    } else {
        // Ignoring the entry lets Qt offer the drag to a parent widget.
        event->ignore();
    }
}

void OVTreeListItemView::dragMoveEvent(QDragMoveEvent* event)
{
    if (draggingUpdated(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void OVTreeListItemView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (m_delegate)
        m_delegate->OVTreeListItemView_Delegate_dragExited(this);
}

void OVTreeListItemView::dropEvent(QDropEvent* event)
{
    if (performDragOperation(event->mimeData())) {
        // Reports a copy, so the drag's source has no cause to remove its data as after a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
