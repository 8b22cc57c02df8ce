/*
 * Paints a picture skin over a combo box or tool button by catching its paint events. attachTo
 * installs the skin as the widget's event filter; on each paint eventFilter draws the back
 * picture, the arrows and then the title, and returns true so that Qt's own painting does not
 * follow. The pictures are tested at every paint, so a skin completed after attachTo shows from
 * the next one.
 */
#include "OVPopUpSkin.h"

#include "OVUI/OVUIGeometry.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QToolButton>

OVPopUpSkin::~OVPopUpSkin() = default;

void OVPopUpSkin::attachTo(QComboBox* comboBox)
{
    if (comboBox)
        comboBox->installEventFilter(this);
}

void OVPopUpSkin::attachTo(QToolButton* toolButton)
{
    if (!toolButton)
        return;
    toolButton->setPopupMode(QToolButton::InstantPopup);
    toolButton->installEventFilter(this);
}

bool OVPopUpSkin::hasSkin() const
{
    return !m_backImage.isNull() && !m_upImage.isNull() && !m_downImage.isNull();
}

void OVPopUpSkin::drawImage(QPainter* painter, const QImage& image, const COVRectEx& r, double viewHeight)
{
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setOpacity(1.0);
    painter->drawImage(OVFlipRect(r, viewHeight), image);
}

bool OVPopUpSkin::drawInteriorWithFrame(QPainter* painter, const COVRectEx& frame, double viewHeight)
{
    if (!hasSkin())
        return false;
    drawImage(painter, m_backImage, frame, viewHeight);
    const double w = m_upImage.width();
    const double h = m_upImage.height();
    // Both arrows take the up picture's size and are centred as a pair with a gap of 3. In a frame
    // 200 by 40 with arrows 10 by 8, x is 180, the down arrow sits at 10.5 and the up arrow above
    // it at 21.5.
    COVRectEx r(frame.x + frame.w - w - 10, frame.y + (frame.h - 2 * h - 3) / 2, w, h);
    drawImage(painter, m_downImage, r, viewHeight);
    r.y += h + 3;
    drawImage(painter, m_upImage, r, viewHeight);
    return true;
}

QRectF OVPopUpSkin::drawTitle(QPainter* painter, const QString& title, const QRectF& rect)
{
    painter->save();
    if (m_titColor.isValid())
        painter->setPen(m_titColor);
    QRectF drawn;
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, title, &drawn);
    painter->restore();
    return drawn;
}

bool OVPopUpSkin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !hasSkin())
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QString title;
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        title = combo->currentText();
    else if (auto* button = qobject_cast<QToolButton*>(widget))
        title = button->text();
    QPainter painter(widget);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double height = widget->height();
    drawInteriorWithFrame(&painter, COVRectEx(0, 0, widget->width(), height), height);
    painter.setFont(widget->font());
    // The title ends 8 before the arrows: in a button 200 wide with arrows 10 wide it runs from 8
    // to 172, and the arrows start at 180.
    drawTitle(&painter, title, QRectF(8, 0, widget->width() - m_upImage.width() - 26, height));
    return true;
}
