#pragma once
// The format chooser's table cell: the format's icon at x + 3, vertically
// centred; its name bold and underlined, cut at the tail; its description
// plain below, in (x + 2, y + 18, width - 4, height - 18). A format without
// a description is its plain name alone.
#include "ProfilorExport.h"

#include <QStyledItemDelegate>

class PROFILOR_EXPORT OVExportFormatCell : public QStyledItemDelegate {
public:
    static constexpr int kImageRole = Qt::UserRole + 20;       // QImage
    static constexpr int kDescriptionRole = Qt::UserRole + 21; // QString
    static constexpr int kHasDescriptionRole = Qt::UserRole + 22;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the image goes in a cell frame (empty without an image), and
    // where the title goes.
    static QRect imageRect(const QRect& frame, const QSize& image);
    static QRect titleRect(const QRect& frame, const QSize& image);
};
