#include "OVTabLabelItem.h"

#include "LVNamedImage.h"
#include "OVTabLabelGeometry.h"

#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QMouseEvent>
#include <QPainter>

namespace {

OVTextAttributes titleAttributes(bool highlighted)
{
    const int grey = highlighted ? 200 : 155;
    return {OVSystemFont(12), QColor(grey, grey, grey)};
}

} // namespace

OVTabLabelItem::OVTabLabelItem(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OVTabItem"));
    setFixedSize(int(OVTabLabelGeometry::kTabWidth), int(OVTabLabelGeometry::kTabHeight));
}

OVTabLabelItem::~OVTabLabelItem() = default;

void OVTabLabelItem::setItemString(const QString& name)
{
    m_itemName = name;
    setAccessibleName(name);
    update();
}

void OVTabLabelItem::setHighLight(bool on)
{
    m_isHighLight = on;
    update();
}

QString OVTabLabelItem::drawnTitle() const
{
    const OVTextAttributes attrs = titleAttributes(m_isHighLight);
    return OVTabLabelGeometry::shortenTitle(m_itemName, OVTabLabelGeometry::kTitleRect.w,
                                            [&attrs](const QString& s) { return OVSizeWithAttributes(s, attrs).width(); });
}

void OVTabLabelItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage background = LVNamedImage(m_isHighLight ? QStringLiteral("pic_tab2") : QStringLiteral("pic_tab1"));
    if (!background.isNull())
        painter.drawImage(QRectF(rect()), background);
    const QRectF title = OVFlipRect(OVTabLabelGeometry::kTitleRect, height());
    const OVTextAttributes attrs = titleAttributes(m_isHighLight);
    painter.save();
    painter.setClipRect(title);
    OVDrawString(&painter, drawnTitle(), title.topLeft(), attrs);
    painter.restore();
}

void OVTabLabelItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_delegate)
        return;
    const COVPointEx point = OVUnflipPoint(event->position(), height());
    if (OVClickCount(event) == 1) {
        m_delegate->OVTablabelItemEdited();
        m_delegate->OVTablabelItemClickThumbImage(point);
    }
}

void OVTabLabelItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_delegate)
        return;
    if (OVClickCount(event) == 2)
        m_delegate->OVTablabelItemDoubleClick(OVUnflipPoint(event->position(), height()));
}
