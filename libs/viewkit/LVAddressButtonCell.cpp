/*
 * Paints a push button in layers: the style's bevel, the skin, the label and, when focused, the
 * focus frame. The setters only store values that paintEvent reads, so a caller changing a visible
 * button has to request the repaint. The shortened title and adjusted colour live in a local style
 * option, leaving text() and the widget's palette as they were set.
 */
#include "LVAddressButtonCell.h"

#include "LVContrast.h"

#include <OVUI/OVUIColor.h>

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

LVAddressButtonCell::LVAddressButtonCell(QWidget* parent) : QPushButton(parent) {}
LVAddressButtonCell::LVAddressButtonCell(const QString& title, QWidget* parent) : QPushButton(title, parent) {}
LVAddressButtonCell::~LVAddressButtonCell() = default;

void LVAddressButtonCell::setBackImage(const QImage& image) { m_backImage = image; }
void LVAddressButtonCell::setBackColor(const QColor& colour) { m_backColor = colour; }
void LVAddressButtonCell::setTitleColor(const QColor& colour) { m_titColor = colour; }
void LVAddressButtonCell::setBorderColor(const QColor& colour) { m_borderColor = colour; }
void LVAddressButtonCell::setBorderWidth(double width) { m_borderWidth = width; }

void LVAddressButtonCell::drawBackground(QPainter& painter)
{
    const QRectF bounds(rect());
    // The colour is not painted beneath a picture, so transparent parts of the picture show the
    // bevel.
    if (!m_backImage.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(bounds, m_backImage);
    } else if (m_backColor.isValid()) {
        painter.fillRect(bounds, m_backColor);
    }
    if (m_borderWidth > 0) {
        // Only the inner half of a line centred on the edge is visible.
        const double visible = m_borderWidth / 2;
        QPen pen(OVColorOr(m_borderColor, OVBlackColor()));
        pen.setWidthF(visible);
        pen.setJoinStyle(Qt::MiterJoin);
        // Keeps the border's pen, brush and antialiasing from reaching the label and focus frame,
        // which are drawn later with the same painter.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // With m_borderWidth 4, visible is 2: the rectangle is inset by 1, and the 2-wide pen
        // covers the strip from 0 to 2 inside the edge.
        painter.drawRect(bounds.adjusted(visible / 2, visible / 2, -visible / 2, -visible / 2));
        painter.restore();
    }
}

QString LVAddressButtonCell::shownTitle() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // An icon takes its width and a gap of 4 from the title's room, so a 16-wide icon costs 20.
    if (!option.icon.isNull())
        room.setLeft(room.left() + option.iconSize.width() + 4);
    return option.fontMetrics.elidedText(text(), Qt::ElideMiddle, room.width());
}

void LVAddressButtonCell::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownTitle();
    // The same steps as a plain push button, with the skin between the bevel and the label.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    drawBackground(painter);
    if (m_titColor.isValid()) {
        // On a plain colour the title keeps its hue but reads (or is dimmed when disabled).
        QColor title = m_titColor;
        // Over a picture, or with no back colour set, there is no single colour to measure
        // against, so the title colour is used as given.
        if (m_backImage.isNull() && m_backColor.isValid())
            title = (option.state & QStyle::State_Enabled) ? readableOn(m_titColor, m_backColor)
                                                            : dimmedOn(m_titColor, m_backColor);
        // Set in both roles so that the result does not depend on which one the style reads for
        // the label.
        option.palette.setColor(QPalette::ButtonText, title);
        option.palette.setColor(QPalette::WindowText, title);
    }
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base part shared by both option types, such as state and palette; the
        // rectangle is then replaced by the one the style gives for focus.
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
