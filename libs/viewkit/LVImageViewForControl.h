#pragma once
// An image view that paints its bounds opaque black under the image, so a
// picture with margins or transparency shows on black: the thumbnail of each
// tab of the main window. The image is scaled as an image view does
// (proportionally down by default) and centred. Main thread only.
#include <QImage>
#include <QWidget>

class LVImageViewForControl : public QWidget {
    Q_OBJECT
public:
    // The old image view's scalings.
    enum ImageScaling : int {
        ScaleProportionallyDown = 0,
        ScaleAxesIndependently = 1,
        ScaleNone = 2,
        ScaleProportionallyUpOrDown = 3,
    };

    explicit LVImageViewForControl(QWidget* parent = nullptr);
    ~LVImageViewForControl() override;

    // A null image clears. Repaints, as an image view does.
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setImageScaling(ImageScaling scaling);
    ImageScaling imageScaling() const { return m_scaling; }

    // Where an image of imageSize is drawn in bounds (Qt coordinates), centred.
    static QRectF imageRect(const QSizeF& imageSize, const QRectF& bounds, ImageScaling scaling);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    ImageScaling m_scaling = ScaleProportionallyDown;
};
