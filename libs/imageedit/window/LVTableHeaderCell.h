#pragma once
// A table header whose sections draw a light gradient (white at the top,
// 90 % white at the bottom), a 1-pixel 80 % white line along the bottom edge, a
// 10 % black veil while pressed, and a red interior with a black outline,
// without titles. No window of the editor uses it. Main thread only.
#include "RetouvoExport.h"

#include <QHeaderView>

class RETOUVO_WINDOW_EXPORT LVTableHeaderCell : public QHeaderView {
    Q_OBJECT
public:
    explicit LVTableHeaderCell(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    ~LVTableHeaderCell() override;

    // Draws one section into frame (Qt coordinates of the painter).
    static void drawSection(QPainter* painter, const QRectF& frame, bool highlighted);
    static void drawInterior(QPainter* painter, const QRectF& frame);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
