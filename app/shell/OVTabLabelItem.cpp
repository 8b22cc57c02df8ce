#include "OVTabLabelItem.h"

#include "LVContrast.h"
#include "LVNamedImage.h"
#include "OVTabLabelGeometry.h"

#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QMouseEvent>
#include <QPainter>

namespace {

QImage tabFace(bool highlighted)
{
    return LVNamedImage(highlighted ? QStringLiteral("pic_tab2") : QStringLiteral("pic_tab1"));
}

// The lightest colour of the tab's picture behind the title: light text must read on all of it.
QColor faceBehindTitle(const QImage& face)
{
    if (face.isNull())
        return QColor(66, 66, 66);
    const QImage scaled = face.scaled(int(OVTabLabelGeometry::kTabWidth), int(OVTabLabelGeometry::kTabHeight));
    const QRect r = OVFlipRect(OVTabLabelGeometry::kTitleRect, OVTabLabelGeometry::kTabHeight).toRect() & scaled.rect();
    QColor lightest(Qt::black);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = scaled.pixelColor(x, y);
            if (relativeLuminance(c) > relativeLuminance(lightest))
                lightest = c;
        }
    return lightest;
}

} // namespace

OVTextAttributes OVTabLabelItem::titleAttributes(bool highlighted)
{
    // The greys keep their hue and get the lightness they need on the tab,
    // with the margin of small text: its thin strokes hardly reach their colour.
    // The substitute of the system face is wider than the face the tab was
    // drawn for: at 11 pixels a default title ("MySlideshow1") stays whole.
    static const QColor titles[2] = {
        readableOn(QColor(155, 155, 155), faceBehindTitle(tabFace(false)), kItemTextContrast),
        readableOn(QColor(200, 200, 200), faceBehindTitle(tabFace(true)), kItemTextContrast)};
    return {OVSystemFont(11), titles[highlighted ? 1 : 0]};
}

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
    const QImage background = tabFace(m_isHighLight);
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
