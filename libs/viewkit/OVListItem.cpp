/*
 * Holds one row's state, paints it and turns its mouse events into calls on the list. The list is
 * reached through m_listView, which is null until the list takes the row in; a row without one
 * changes its title freely and reports no clicks. Parent and child are joined in two separate
 * places, the child's m_parentItem and the parent's m_childItemArray, and neither setter updates
 * the other, so callers must keep both in step. Positions are worked out from the lower-left
 * corner and flipped just before Qt uses them.
 */
#include "OVListItem.h"

#include "LVNamedImage.h"
#include "OVListView.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

OVListItem::OVListItem(QWidget* parent) : QWidget(parent)
{
    setDefaultData();
}

OVListItem::OVListItem(const QString& title, const QImage& image, QWidget* parent)
    : QWidget(parent), m_title(title), m_itemImage(image)
{
    setDefaultData();
}

OVListItem::~OVListItem()
{
    // The array holds QPointers, so a child already deleted elsewhere reads as null here and
    // delete does nothing.
    for (const QPointer<OVListItem>& child : m_childItemArray)
        delete child.data();
}

void OVListItem::setDefaultData()
{
    m_type = 0;
    m_parentItem = nullptr;
    for (const QPointer<OVListItem>& child : m_childItemArray)
        if (child)
            child->deleteLater();
    m_childItemArray.clear();
    delete m_deleteBtn;
    m_deleteBtn = nullptr;
    m_hasDeleteBtn = false;
    m_isSelect = false;
    m_isMoseOver = false;
    m_moseOvercolor = OVDeviceRGB(100 / 255.0, 200 / 255.0, 200 / 255.0);
    m_selectColor = OVDeviceRGB(163 / 255.0, 208 / 255.0, 246 / 255.0);
    m_listView = nullptr;
    m_fontAttribute = nullptr;
    m_isCustomItem = false;
}

OVListItem* OVListItem::getChildItemByIndex(int64_t index) const
{
    return index >= 0 && index < getChildCount() ? m_childItemArray[qsizetype(index)].data() : nullptr;
}

OVListItem* OVListItem::getchildItemByTitle(const QString& text) const
{
    if (text.isNull())
        return nullptr;
    for (const QPointer<OVListItem>& child : m_childItemArray)
        if (child && child->m_title == text)
            return child;
    return nullptr;
}

int64_t OVListItem::getChildIndex(const OVListItem* child) const
{
    // child is tested as well because a slot whose row has been deleted holds null and would
    // otherwise match a null argument.
    for (qsizetype i = 0; i < m_childItemArray.size(); ++i)
        if (child && m_childItemArray[i].data() == child)
            return int64_t(i);
    return -1;
}

QFont OVListItem::getFont() const
{
    return m_fontAttribute ? m_fontAttribute->font : font();
}

bool OVListItem::setTitle(const QString& title)
{
    // The list is asked while the old title is still in place, so a refusal changes nothing. false
    // therefore means either refused or cleared by a null title; an empty but non-null title is
    // stored and answers true.
    if (m_listView && !m_listView->itemChangeTitle(title, this))
        return false;
    if (title.isNull()) {
        m_title = QString();
        return false;
    }
    m_title = title;
    return true;
}

bool OVListItem::setImage(const QImage& image)
{
    m_itemImage = image;
    return !image.isNull();
}

bool OVListItem::setType(int type)
{
    m_type = type;
    return true;
}

bool OVListItem::setParentItem(OVListItem* parent)
{
    if (m_type != 1 || (parent && parent->m_type != 0))
        return false;
    m_parentItem = parent;
    return true;
}

bool OVListItem::addChildItem(OVListItem* child)
{
    return insertItem(child, getChildCount());
}

bool OVListItem::insertItem(OVListItem* child, int64_t index)
{
    if (!child || child == this || m_type != 0 || child->m_type != 1 || index < 0 || index > getChildCount())
        return false;
    m_childItemArray.insert(qsizetype(index), child);
    return true;
}

bool OVListItem::removeChildItemByIndex(int64_t index)
{
    if (index < 0 || index >= getChildCount())
        return false;
    QPointer<OVListItem> child = m_childItemArray.takeAt(qsizetype(index));
    if (child) {
        // Hidden at once, since deleteLater() leaves the widget alive until control returns to the
        // event loop.
        child->hide();
        child->deleteLater();
    }
    return true;
}

bool OVListItem::takeChildItem(OVListItem* child)
{
    const int64_t index = getChildIndex(child);
    if (index < 0)
        return false;
    m_childItemArray.removeAt(qsizetype(index));
    return true;
}

void OVListItem::setSelect(bool select)
{
    m_isSelect = select;
    update();
}

void OVListItem::setHasDeleteBtn(bool has)
{
    if (has == m_hasDeleteBtn)
        return;
    m_hasDeleteBtn = has;
    if (has) {
        createDeleteBtn();
        restButtonPosition();
    } else {
        delete m_deleteBtn;
        m_deleteBtn = nullptr;
    }
}

void OVListItem::createDeleteBtn()
{
    delete m_deleteBtn;
    m_deleteBtn = new QToolButton(this);
    m_deleteBtn->setObjectName(QStringLiteral("OVListItemDeleteButton"));
    m_deleteBtn->setAccessibleName(QObject::tr("Delete"));
    m_deleteBtn->setGeometry(0, 0, 20, 20);
    m_deleteBtn->setAutoRaise(true);
    m_deleteBtn->setFocusPolicy(Qt::NoFocus);
    m_deleteBtn->setIconSize(QSize(14, 14));
    m_deleteBtn->setIcon(QIcon(QPixmap::fromImage(LVNamedImage(QStringLiteral("NSStopProgressTemplate")))));
    connect(m_deleteBtn, &QToolButton::clicked, this, [this] { clickDeleteBtn(); });
    m_deleteBtn->show();
}

void OVListItem::restButtonPosition()
{
    if (!m_hasDeleteBtn || !m_deleteBtn)
        return;
    const COVPointEx o = deleteButtonOrigin(width(), height());
    // Flipped into the row's Qt coordinates.
    m_deleteBtn->move(int(std::lround(o.x)), int(OVFlipTop(o.y, 20, height())));
}

void OVListItem::clickDeleteBtn()
{
    if (m_listView)
        m_listView->itemclickDelete(this);
}

COVRectEx OVListItem::editRect(const COVRectEx& f, bool hasImage, bool hasDeleteBtn)
{
    // The image takes a square as wide as the row is high, and the button takes 26: its 20 plus 3
    // on either side. A frame at x 20, 200 wide and 30 high with both gives x 50 and width 200 -
    // 30 - 26 = 144.
    const double k = hasImage ? f.h : 0;
    const double b = hasDeleteBtn ? 26 : 0;
    return COVRectEx(f.x + k, f.y, f.w - k - b, f.h);
}

COVRectEx OVListItem::getEditRect() const
{
    return editRect(m_frame, !m_itemImage.isNull(), m_hasDeleteBtn);
}

COVRectEx OVListItem::imageBox(double w, double h, double H)
{
    if (!(w > 0) || !(h > 0))
        return COVRectEx(0, 0, 0, 0);
    // At H 30 a 40 x 20 image becomes 30 x 15 and a 20 x 40 one 15 x 30; a square image takes the
    // second branch and fills 30 x 30.
    return w > h ? COVRectEx(0, 0, H, h * H / w) : COVRectEx(0, 0, w * H / h, H);
}

void OVListItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double H = height();
    if (m_isSelect)
        painter.fillRect(rect(), m_selectColor);
    if (!m_itemImage.isNull()) {
        const COVRectEx box = imageBox(m_itemImage.width(), m_itemImage.height(), H);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(OVFlipRect(box, H), m_itemImage);
    }
    if (!m_title.isNull()) {
        // Drawn at a point: the line box stands on the row's lower edge.
        const OVTextAttributes attrs = m_fontAttribute ? *m_fontAttribute : OVTextAttributes{font(), QColor()};
        const double th = OVSizeWithAttributes(m_title, attrs).height();
        // The title starts a full row height in even when the image is narrower, matching the
        // offset editRect() gives the edit field.
        const double x = m_itemImage.isNull() ? 0 : H;
        OVDrawString(&painter, m_title, OVFlipRect(COVRectEx(x, 0, width() - x, th), H).topLeft(), attrs);
    }
}

void OVListItem::mouseDown(int clickCount)
{
    // The list's handling of the click may delete this row, so update() runs only if the guard
    // still holds it.
    QPointer<OVListItem> self(this);
    if (m_listView) {
        if (clickCount == 1)
            m_listView->itemClick(this);
        else if (clickCount == 2)
            m_listView->itemDoubleClick(this);
    }
    if (self)
        update();
}

void OVListItem::mousePressEvent(QMouseEvent* event)
{
    // QWidget's handler is not called, so the event stays accepted and does not go on to the list
    // underneath.
    if (event->button() == Qt::LeftButton)
        mouseDown(1);
}

void OVListItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a normal press before the double click, so the list gets itemClick() first and
    // itemDoubleClick() after it.
    if (event->button() == Qt::LeftButton)
        mouseDown(2);
}
