#pragma once
// The picture skin of a pop-up button, shared by the designer's pop-ups and
// the application's: a back picture over the whole button, the down and up
// arrows one above the other 10 from the right edge, and the title in light
// grey. Without one of its three pictures the button keeps Qt's plain look.
//
// attachTo() paints the skin on a QComboBox, or on a QToolButton that carries
// a client's own menu; the widget stays the client's. Main thread only.
#include "PallenorExport.h"

#include "OVCoreLib/OVGeometry.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

class QComboBox;
class QPainter;
class QToolButton;
class QWidget;

class PALLENOR_EXPORT OVPopUpSkin : public QObject {
public:
    ~OVPopUpSkin() override;

    // Loads the three pictures and sets the title colour (grey 200/255).
    virtual void awakeFromNib() = 0;

    // Paints over the widget instead of Qt's own drawing while the skin is whole.
    void attachTo(QComboBox* comboBox);
    void attachTo(QToolButton* toolButton);

    bool hasSkin() const;
    // Draws the skin into frame (lower-left origin, in a view of viewHeight);
    // false, drawing nothing, without all three pictures.
    virtual bool drawInteriorWithFrame(QPainter* painter, const COVRectEx& frame, double viewHeight);
    // The title in the title colour (the painter's pen when none is set) in rect
    // (Qt coordinates); the rectangle drawn.
    QRectF drawTitle(QPainter* painter, const QString& title, const QRectF& rect);

    QImage backImage() const { return m_backImage; }
    QImage upImage() const { return m_upImage; }
    QImage downImage() const { return m_downImage; }
    QColor titleColor() const { return m_titColor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Draws image whole into r (lower-left origin), source-over.
    static void drawImage(QPainter* painter, const QImage& image, const COVRectEx& r, double viewHeight);

    QImage m_backImage;
    QImage m_upImage;
    QImage m_downImage;
    QColor m_titColor;
};
