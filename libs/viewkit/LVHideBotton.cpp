/*
 * Paints an image and a title side by side and sends its action on a left click or an activation
 * key. Two static functions compute the boxes in lower-left coordinates, and painting flips them
 * into Qt's top-down ones. Enter, leave, move and resize events maintain a hover flag and the last
 * pointer position, from which painting decides on the outline.
 */
#include "LVHideBotton.h"

#include "LVFocusRing.h"
#include "LVInforListView.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

LVHideBotton::LVHideBotton(QWidget* parent) : QWidget(parent), m_borderColor(OVGrayColor())
{
    // Without tracking, move events come only while a mouse button is held, and mouseMoveEvent()
    // could not correct the hover state.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    LVShowFocusRing(this);
}

LVHideBotton::~LVHideBotton() = default;

void LVHideBotton::setTitle(const QString& title) { m_title = title; }
void LVHideBotton::setTitleColor(const QColor& colour) { m_titleColor = colour; }
void LVHideBotton::setImage(const QImage& image) { m_image = image; }
void LVHideBotton::setTitleAndImageSpace(double space) { m_title_image_space = space; }
void LVHideBotton::setborderSpace(double space) { m_bordSpace = space; }
void LVHideBotton::setFontSize(double size) { m_fontSize = size; }

void LVHideBotton::setImageSize(const COVSizeEx& size)
{
    // Measured against the present height and margin, so size the button first: at height 30 and
    // margin 1, heights below 28 are kept. The width is not checked.
    if (size.h > 0 && size.h < height() - 2 * m_bordSpace)
        m_imageSize = size;
}

COVRectEx LVHideBotton::imageRect(bool hasImage, double Hb, double b, const COVSizeEx& imageSize)
{
    if (!hasImage)
        return COVRectEx(0, 0, 0, 0);
    // With no size set the box is a square between the margins: Hb 30 and b 1 give 28 by 28 at (1,
    // 1).
    if (imageSize.w <= 0 && imageSize.h <= 0)
        return COVRectEx(b, b, Hb - 2 * b, Hb - 2 * b);
    return COVRectEx(b, (Hb - imageSize.h) / 2, imageSize.w, imageSize.h);
}

COVRectEx LVHideBotton::titleRect(bool hasImage, const COVRectEx& box, double Wb, double Hb, double b, double space)
{
    const double y = b, h = Hb - 2 * b;
    // A space of -1 uses the margin as the gap: with Wb 200, b 1 and that 28 wide box, the title
    // starts at 30 and is 200 - 31 = 169 wide, ending one margin before the right edge.
    if (hasImage && space == -1)
        return COVRectEx(box.x + box.w + b, y, Wb - (box.w + 3 * b), h);
    if (hasImage)
        return COVRectEx(box.x + box.w + space, y, Wb - (box.w + 2 * b + space), h);
    return COVRectEx(b, y, Wb - 2 * b, h);
}

void LVHideBotton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double Hb = height(), Wb = width();
    const bool hasImage = !m_image.isNull();
    const COVRectEx box = imageRect(hasImage, Hb, m_bordSpace, m_imageSize);
    if (hasImage) {
        if (const auto fitted = LVInforListView::fitImageRect(m_image.width(), m_image.height(), box))
            painter.drawImage(OVFlipRect(*fitted, Hb), m_image);
    }
    if (!m_title.isNull()) {
        const OVTextAttributes attrs{OVFont("Helvetica Neue", m_fontSize), OVColorOr(m_titleColor, OVBlackColor())};
        const COVRectEx r = titleRect(hasImage, box, Wb, Hb, m_bordSpace, m_title_image_space);
        LVInforListView::CenterDrawString(&painter, m_title, OVFlipRect(r, Hb), attrs);
    }
    // The pointer is checked against the current size: no outline once it is outside.
    const bool inside = m_state && m_pointer && rect().contains(m_pointer->toPoint());
    if (inside && m_borderColor.isValid()) {
        painter.setPen(QPen(m_borderColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
}

// Only switches hover off, for instance when a resize takes the button from under a resting
// pointer; switching on is left to the enter and move handlers.
void LVHideBotton::recheckPointer()
{
    if (m_state && (!m_pointer || !rect().contains(m_pointer->toPoint()))) {
        m_state = false;
        update();
    }
}

void LVHideBotton::enterEvent(QEnterEvent* event)
{
    m_pointer = event->position();
    m_state = true;
    update();
}

void LVHideBotton::leaveEvent(QEvent*)
{
    m_pointer.reset();
    m_state = false;
    update();
}

void LVHideBotton::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position();
    if (!m_state && rect().contains(event->position().toPoint()) && !(event->buttons() & Qt::LeftButton)) {
        // A missed entry report: the pointer is plainly over the button.
        m_state = true;
        update();
        return;
    }
    recheckPointer();
}

void LVHideBotton::resizeEvent(QResizeEvent*)
{
    recheckPointer();
}

void LVHideBotton::mousePressEvent(QMouseEvent* event)
{
    // A press of another button clears the flag, so a right press during a left one cancels the
    // click.
    m_pressed = event->button() == Qt::LeftButton;
}

void LVHideBotton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    // Cleared before the action runs, so that an event loop started by the action finds no press
    // pending.
    m_pressed = false;
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        OVSendAction(m_action, this);
}

void LVHideBotton::keyPressEvent(QKeyEvent* event)
{
    // Shift and the keypad modifier are let through; Enter on the numeric pad carries the latter.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key sends the action once; its repeats go on to the base class.
        if (plain && !event->isAutoRepeat()) {
            event->accept();
            OVSendAction(m_action, this);
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}
