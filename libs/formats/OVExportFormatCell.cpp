/*
 * Paints one row of the format table back to front: selection colour, image, description, then
 * name, each read from the index's roles. The two static functions hold the image geometry; after
 * drawing the image, paint replaces its working frame with the title rectangle, so both texts
 * start from what is left. Measuring is separate: it takes the base delegate's size and only
 * widens it.
 */
#include "OVExportFormatCell.h"

#include "OVUI/OVUIFont.h"

#include <QImage>
#include <QPainter>

#include <cmath>

QRect OVExportFormatCell::imageRect(const QRect& frame, const QSize& image)
{
    if (image.isEmpty())
        return QRect();
    // Dividing by 2.0 keeps the half, and ceil puts the odd pixel above the image: a 32 high image
    // in a 41 high frame gives 4.5, so 5.
    const int y = frame.y() + static_cast<int>(std::ceil((frame.height() - image.height()) / 2.0));
    return QRect(QPoint(frame.x() + 3, y), image);
}

QRect OVExportFormatCell::titleRect(const QRect& frame, const QSize& image)
{
    // The answer is an empty rectangle, not the whole frame, so a caller without an image must
    // keep its own frame, as paint does.
    if (image.isEmpty())
        return QRect();
    // Only the left edge moves. With a frame at 0 and a 32 wide image, the image covers 3 to 34
    // and the title starts at 35.
    return frame.adjusted(image.width() + 3, 0, 0, 0);
}

void OVExportFormatCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const QColor textColor = selected ? option.palette.highlightedText().color() : option.palette.text().color();
    QRect frame = option.rect;
    const bool described = index.data(kHasDescriptionRole).toBool();
    const QImage image = index.data(kImageRole).value<QImage>();
    // An image alone is not enough: a row without a description stays a plain name at the full
    // width.
    if (described && !image.isNull()) {
        painter->drawImage(imageRect(frame, image.size()), image);
        frame = titleRect(frame, image.size());
    }
    QFont nameFont = OVSystemFont(13);
    if (described) {
        nameFont.setBold(true);
        nameFont.setUnderline(true);
        const QString description = index.data(kDescriptionRole).toString();
        painter->setFont(OVFont(QStringLiteral("Lucida Grande"), 12));
        painter->setPen(textColor);
        const QRect descRect(frame.x() + 2, frame.y() + 18, frame.width() - 4, frame.height() - 18);
        painter->drawText(descRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description);
    }
    painter->setFont(nameFont);
    painter->setPen(textColor);
    // Rows y + 1 to y + 17, so the name ends just above the description's y + 18.
    const QRect nameRect(frame.x() + 2, frame.y() + 1, frame.width() - 4, 17);
    // Measured with the final font, since bold text is wider and would be cut too late otherwise.
    const QString name = QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           nameRect.width());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->restore();
}

QSize OVExportFormatCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QImage image = index.data(kImageRole).value<QImage>();
    size.rwidth() += (image.isNull() ? 0 : image.width()) + 3;
    return size;
}
