#pragma once
// An image button: the up image, or the down image while the mouse button is
// held on it, stretched over the whole view, with a title centred on it in
// "Helvetica Neue" 18. The action is sent when the mouse goes up inside the
// button (a press dragged off and released outside cancels).
// Setters never repaint. Main thread only.
#include <OVUI/OVTargetAction.h>
#include <OVUI/OVUIFont.h>

#include <OVCoreLib/OVGeometry.h>
#include <QImage>
#include <QWidget>

class LVButton : public QWidget {
    Q_OBJECT
public:
    explicit LVButton(QWidget* parent = nullptr);
    ~LVButton() override;

    void setTitle(const QString& title);
    void setImage(const QImage& upImage);
    void setDownImage(const QImage& downImage);
    // An invalid colour is ignored.
    void setTitleColor(const QColor& colour);
    void setAction(OVAction action) { m_action = std::move(action); }

    bool isDown() const { return m_isDown; }
    const OVTextAttributes& titleAttributes() const { return m_font; }

    // Where the title of size (tw, th) goes in a view of W × H, lower-left:
    // centred, its origin raised to 0 when the title is larger than the view.
    static COVRectEx titleRect(double W, double H, double tw, double th);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_imgDown;
    QImage m_imgUp;
    QString m_title;
    OVAction m_action;
    OVTextAttributes m_font;
    bool m_isDown = false;
};
