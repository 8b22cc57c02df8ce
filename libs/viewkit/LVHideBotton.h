#pragma once
// The hover button of the start-up window (New, Open, Quit): an image box at
// the left, the title to its right, and a rounded outline shown only while the
// pointer is over the button. The action is sent when the mouse goes up
// inside it, or on Space or Return while it has the keyboard focus (Tab
// reaches it; the shared focus ring shows it). Hover follows enter and leave
// events and the button's current size. Setters never repaint. Main thread only.
#include <OVCoreLib/OVGeometry.h>
#include <OVUI/OVTargetAction.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

class LVHideBotton : public QWidget {
    Q_OBJECT
public:
    explicit LVHideBotton(QWidget* parent = nullptr);
    ~LVHideBotton() override;

    // A null text is "no title".
    void setTitle(const QString& title);
    void setTitleColor(const QColor& colour);
    void setImage(const QImage& image);
    // Kept only when 0 < height < button height − 2·inner margin; else ignored.
    void setImageSize(const COVSizeEx& size);
    void setTitleAndImageSpace(double space);
    void setborderSpace(double space);
    void setFontSize(double size);
    void setAction(OVAction action) { m_action = std::move(action); }

    bool isPointerInside() const { return m_state; }
    COVSizeEx imageSize() const { return m_imageSize; }

    // Geometry in lower-left coordinates of a Wb × Hb button with margin b.
    static COVRectEx imageRect(bool hasImage, double Hb, double b, const COVSizeEx& imageSize);
    static COVRectEx titleRect(bool hasImage, const COVRectEx& imageBox, double Wb, double Hb, double b,
                               double space);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void recheckPointer();

    QString m_title; // null = none
    QColor m_titleColor;
    QColor m_borderColor;
    bool m_state = false;
    QImage m_image;
    OVAction m_action;
    double m_title_image_space = -1;
    double m_bordSpace = 1;
    COVSizeEx m_imageSize{0, 0};
    double m_fontSize = 15;
    std::optional<QPointF> m_pointer; // last known pointer position while inside
    bool m_pressed = false;
};
