#pragma once
// Draws one image stretched over its bounds, proportions not kept. Without
// an image it draws nothing (the background stays transparent).
// setImage never repaints. Main thread only.
#include <QImage>
#include <QWidget>

class LVImageView : public QWidget {
    Q_OBJECT
public:
    explicit LVImageView(QWidget* parent = nullptr);
    ~LVImageView() override;

    // A null image clears.
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_isStretchToFull = true;
};
